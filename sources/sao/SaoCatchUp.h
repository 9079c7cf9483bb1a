// The catch-up walk of a digisonde's SAO day files: every day from the last file taken up
// to today; today's file grows during the day, so it is fetched again on every run.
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

// "PQ052_2019280.SAO".
std::string SaoFileName(const Station& station, const CalendarDate& day);

struct SaoWalkPlan {
  // The stored file is today's: it alone is fetched, once.
  bool storedDayOnly = false;
  std::vector<CalendarDate> days;
};

// With a template, the stored name is read by matching it; one that does not match restarts
// ten days back.
SaoWalkPlan PlanSaoWalk(const Station& station, std::string_view storedName,
                        const CalendarDate& todayUtc, const FileNameTemplate* naming = nullptr);

// Every day file of the plan, in walk order.
std::vector<FileRequest> SaoRequests(const Station& station, const SaoWalkPlan& plan,
                                     std::string_view baseUrl,
                                     const FileNameTemplate* naming = nullptr);

// The day files the station's walk would ask for now; none while offline.
std::vector<FileRequest> PlannedSaoRequests(const Acquisition& acquisition, const Station& station,
                                            std::string_view baseUrl);

// SAOFile: fetches every day of the plan; a file that is not the expected SAO day file is
// refused with a journal line and the walk goes on.
void SAOFile(Acquisition& acquisition, const Station& station, std::string_view baseUrl);

}  // namespace talver
