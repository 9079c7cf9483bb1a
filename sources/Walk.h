// The one walk that runs every source: plan (each kind, from the stored position and the clock)
// → file requests → fetch (ahead, within the budget) → apply in walk order → one event per file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/Freshness.h"
#include "services/Config.h"
#include "sources/Acquisition.h"
#include "sources/Kind.h"

namespace talver {

// A cycle's walks, planned in one pass over the catalogue: their files are both what the cycle
// fetches ahead and the order it applies them in.
struct CyclePlan {
  std::vector<Walk> walks;
  // Every file to fetch, in walk order.
  std::vector<FileRequest> Requests() const;
};

// One pass over the catalogue's sources (and the stations a user added), each kind planning its
// walk; `database` gives a station read by the hour its newest stored hour.
CyclePlan PlanCycle(const Config& config, const DateTime& nowUtc, Database* database = nullptr,
                    const std::vector<const Station*>& added = {});

// The reason of a file refused because its server asks for fewer requests.
inline constexpr const char* kRateLimitedText = "сервер просит реже (HTTP 429)";

// Runs walk `index` of the plan: each file fetched (or taken from what was fetched ahead), read
// and stored by its kind in one transaction, and reported. In a walk that keeps a position, a
// file that cannot be stored ends the walk there. Raises CycleStopped.
void RunWalk(Acquisition& acquisition, const CyclePlan& plan, std::size_t index);

// The one place an event goes out: its journal line, its status text at its level, the
// transfer's words for the service log, and the source's outcome.
void Report(Acquisition& acquisition, const Station* station, const FileEvent& event);

// SaveIni for the station of a taken file. A settings file that refuses the write is reported
// once per cycle; the file stays stored and is fetched again next cycle.
void RecordTakenFile(Acquisition& acquisition, const FileRequest& request);

// LastTimeData for a station, within the file's transaction; a failure is shown in the
// 0854CBF4 box naming the file, and raises on to fail the file.
void StoreFreshness(Acquisition& acquisition, const Station& station, const FreshnessStamp& newest,
                    std::string_view fileName);

// What a refused transfer says of its file: a server that did not answer, a file not yet
// published (404), or one refused.
OutcomeKind RefusalOutcome(const FetchResult& result);

}  // namespace talver
