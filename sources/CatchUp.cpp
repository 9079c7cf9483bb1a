/*
 * Decides whether a stored position still leads on to today, and builds series walks from it.
 * SeriesWalk gathers the station, its naming template, the stored last file and the base URL.
 * SeriesKind::Plan asks PlanFiles for files only when naming gave no refusal. SeriesFile wraps the
 * write of one accepted file so that its freshness is stored right after it.
 */
#include "sources/CatchUp.h"

#include <utility>

#include "common/Text.h"
#include "sources/Walk.h"

namespace talver {

std::optional<CalendarDate> ContinuedDay(int storedYear, int storedDayOfYear,
                                         const CalendarDate& today, int windowDays) {
  // A year before 1, or a day outside its year, means there is no position to continue.
  if (storedYear < 1 || storedDayOfYear < 1 || storedDayOfYear > DaysInYear(storedYear)) {
    return std::nullopt;
  }
  const int todayNumber = today.DayOfYear();
  bool carriesOn = false;
  // Same year: the day must not lie ahead of today and must be at most windowDays back. Previous
  // year: only a day that is late in December and past today's day number qualifies.
  if (storedYear == today.year) {
    carriesOn = storedDayOfYear <= todayNumber && todayNumber - storedDayOfYear <= windowDays;
  } else if (storedYear == today.year - 1) {
    carriesOn = storedDayOfYear > todayNumber && storedDayOfYear >= kLateDecemberDay;
  }
  if (!carriesOn) {
    return std::nullopt;
  }
  const CalendarDate stored = CalendarDate::FromDayOfYear(storedYear, storedDayOfYear);
  // A further cap in real days that also bounds the cross-year case, which windowDays does not
  // check.
  if (today.DaysSinceEpoch() - stored.DaysSinceEpoch() > kLongestWalkDays) {
    return std::nullopt;
  }
  return stored;
}

SeriesWalk::SeriesWalk(const CycleSource& source, const PlanContext& context, std::string opening)
    : station(*source.station), naming_(context.config, station) {
  walk.name = station.displayName;
  walk.station = &station;
  walk.opening = std::move(opening);
  walk.countsFiles = true;
  walk.keepsPosition = true;
  walk.refused = naming_.Why();
  names = naming_.Template();
  stored = std::string(Trim(context.config.LastFile(station.web.fileNameKey)));
  base = context.config.url.Station(station.web.urlKey, station.web.defaultUrl);
}

WalkFile SeriesWalk::File(const CalendarDate& day, int hour, std::string name,
                          std::string status) const {
  WalkFile file;
  file.request.station = &station;
  file.request.fileName = std::move(name);
  file.request.url = base + file.request.fileName;
  file.request.date = day;
  file.request.hour = hour;
  file.status = std::move(status);
  return file;
}

Walk SeriesKind::Plan(const CycleSource& source, const PlanContext& context) const {
  SeriesWalk series(source, context, Opening());
  // A refusal from naming leaves the walk with no files, so it returns carrying only its reason.
  if (series.walk.refused.empty()) {
    PlanFiles(series, context);
  }
  return std::move(series.walk);
}

Acceptance SeriesFile(Acquisition& acquisition, const FileRequest& file,
                      std::function<void()> write, std::optional<FreshnessStamp> newest) {
  Acceptance acceptance;
  // The request is copied into the closure because the store may run after this call returns;
  // acquisition is captured by reference and must outlive it.
  acceptance.store = [&acquisition, file, write = std::move(write), newest] {
    write();
    // Without a newest stamp, only the data is written.
    if (newest) {
      StoreFreshness(acquisition, *file.station, *newest, file.fileName);
    }
  };
  acceptance.movesPosition = true;
  return acceptance;
}

}  // namespace talver
