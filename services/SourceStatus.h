// What became of each source in the last cycle that reached it. The engine keeps it in
// status.json in the data folder, so that `talver --status` and monitoring scripts can read it
// beside a running server; it is never stored in the database.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Colour.h"

namespace talver {

enum class OutcomeKind {
  Taken,         // its last file was taken
  NothingDue,    // it had no new file to ask for
  NotPublished,  // its last file is not there yet (404), or its list holds no data
  NotAnswering,  // its server did not answer, or was given up in the cycle
  Refused,       // its last file came but was refused; the reason says why
  RateLimited,   // its server asked for fewer requests (HTTP 429): nothing more is asked of it
  NotAcquired,   // listed and read, but never fetched (MO155)
};

// A source's files by what became of them; a file never asked for (its server given up) is not
// counted.
struct FileCounts {
  std::int64_t taken = 0;
  std::int64_t notPublished = 0;
  std::int64_t notAnswering = 0;
  std::int64_t refused = 0;
  std::int64_t rateLimited = 0;

  void Count(OutcomeKind kind);
  FileCounts& operator+=(const FileCounts& other);
  bool operator==(const FileCounts&) const = default;
};

struct SourceOutcome {
  std::string key;  // the source's catalogue key
  OutcomeKind kind = OutcomeKind::NothingDue;
  std::string file;    // the last file its step asked for
  std::string reason;  // why that file was not taken
  int taken = 0;       // files taken from it in that cycle
  int hours = 0;       // UT hours taken from it in that cycle (a station read by the hour)
  std::string at;      // when, UTC: "07.10.2019 10:20:05"
  FileCounts files;    // that cycle's files; status.json does not keep them

  bool operator==(const SourceOutcome&) const = default;
};

// How fresh a source's newest stored value is, by the colour rules of the freshness label.
enum class FreshnessWord { Fresh, HourOld, Stale, NoData };
// "fresh", "hour old", "stale", "no data".
std::string_view FreshnessKeyword(FreshnessWord word);

// The columns of the sources view, in the window and on the web page.
inline constexpr std::array<std::string_view, 4> kSourcesViewColumns{
    "Источник", "Последний файл", "Актуальность данных", "Итог последнего цикла"};

// One source as the sources view and `talver --status` show it.
struct SourceStateView {
  int listIndex = 0;
  std::string key;
  std::string caption;
  bool acquired = true;
  std::string lastFile;        // the last file taken, as the settings file keeps it
  std::string freshnessText;   // as lbDanny says it
  std::string freshnessStamp;  // its time and date alone, "10:00 07.10.2019"; empty without
  std::optional<Colour> freshnessColour;
  FreshnessWord freshness = FreshnessWord::NoData;
  std::optional<SourceOutcome> outcome;  // none before its first recorded cycle
};

// "taken", "nothing-due", "not-published", "not-answering", "refused", "rate-limited",
// "not-acquired".
std::string_view OutcomeKeyword(OutcomeKind kind);
std::optional<OutcomeKind> OutcomeKindOf(std::string_view keyword);

// The outcome as the operator reads it: "принят 19280K00.txt", "сервер не отвечает" …
std::string OutcomeText(const SourceOutcome& outcome);

// <folder>/status.json.
std::filesystem::path StatusFileIn(const std::filesystem::path& folder);

// The outcomes a status file holds; none when it is missing or does not read as one.
std::vector<SourceOutcome> ReadStatusFile(const std::filesystem::path& file);

// Replaces the status file whole (a reader never sees a part). Raises std::runtime_error.
// `collector`, where collectors share a database: "активен" or "резерв: данные собирает …".
void WriteStatusFile(const std::filesystem::path& file, const std::vector<SourceOutcome>& outcomes,
                     std::string_view collector = "");
// What a status file says of its collector; empty when it says nothing.
std::string ReadStatusCollector(const std::filesystem::path& file);

}  // namespace talver
