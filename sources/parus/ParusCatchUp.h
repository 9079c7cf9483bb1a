// The catch-up walk of a Parus station: every hourly file from the one after the last
// taken up to the current UT hour, or from ten days back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/Date.h"
#include "db/Catalogue.h"
#include "sources/Acquisition.h"
#include "sources/FileNaming.h"
#include "sources/FileRequest.h"

namespace talver {

// "19280F00.txt" (Moscow, Rome) or "19280F00.txt"/"195A00.txt" (Novosibirsk, no zeros).
std::string ParusFileName(const Station& station, const CalendarDate& day, int hour);

// FileNameZapusk: the file of the current UT hour with the day number without zeros.
std::string FileNameZapusk(const DateTime& nowUtc);

struct StoredParusPosition {
  int year2 = -1;  // -1 when the name gives no two-digit year
  int dayNumber = 0;
  int hour = 0;
};
StoredParusPosition ReadStoredParusName(const Station& station, std::string_view name);

struct ParusWalkDay {
  CalendarDate date;
  int firstHour = 0;
  int lastHour = 23;  // nothing is fetched on a day whose first hour is after its last
};

struct ParusWalkPlan {
  bool upToDate = false;  // the stored file is the current hour's: nothing to fetch
  bool startsToday = false;
  std::vector<ParusWalkDay> days;  // the last one is today
};

// Which files the walk fetches, from the stored last file and the UT clock. With a template,
// the stored name is read by matching it; one that does not match restarts ten days back.
ParusWalkPlan PlanParusWalk(const Station& station, std::string_view storedName,
                            const DateTime& nowUtc, const FileNameTemplate* naming = nullptr);

// The files of one day of the plan, in hour order; the 00 UT file names the day before.
std::vector<FileRequest> ParusDayRequests(const Station& station, const ParusWalkDay& day,
                                          std::string_view baseUrl,
                                          const FileNameTemplate* naming = nullptr);
// Every file of the plan, in walk order.
std::vector<FileRequest> ParusRequests(const Station& station, const ParusWalkPlan& plan,
                                       std::string_view baseUrl,
                                       const FileNameTemplate* naming = nullptr);

// The files the station's walk would ask for now, from its stored position and the UT clock.
std::vector<FileRequest> PlannedParusRequests(const Acquisition& acquisition,
                                              const Station& station, std::string_view baseUrl);

// Walks the plan: creates the day rows at 00 UT, downloads and parses each file.
void CatchUpParusStation(Acquisition& acquisition, const Station& station,
                         std::string_view baseUrl);

}  // namespace talver
