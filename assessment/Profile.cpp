/*
 * Builds one day's foF2 profile from day rows. A single pass takes the day's own hourly values and
 * gathers each hour's values from the ten preceding days. A median per hour is then formed from
 * the gathered values. ReadFof2Profile asks the database for those rows in the source's
 * hour-column scheme and hands them to ProfileOfDay.
 */
#include "assessment/Profile.h"

#include <vector>

#include "assessment/Median.h"
#include "db/Catalogue.h"

namespace talver {

namespace {

constexpr std::size_t kHourColumnsFrom = 4;  // after Data, Year, Month and Day

bool IsDay(const std::vector<SqlValue>& row, const CalendarDate& day) {
  return AsNumber(row[1]) == day.year && AsNumber(row[2]) == day.month &&
         AsNumber(row[3]) == day.day;
}

}  // namespace

Fof2Profile ProfileOfDay(const SqlRows& rows, const CalendarDate& day) {
  Fof2Profile profile;
  // The window is compared as ISO text, which sorts like the dates: for 2019-10-07 it spans
  // 2019-09-27 to 2019-10-06.
  const std::string first = day.AddDays(-kMedianWindowDays).Iso();
  const std::string last = day.AddDays(-1).Iso();
  std::array<std::vector<std::optional<double>>, 24> window;
  bool dayFound = false;
  for (const auto& row : rows.rows) {
    // A row too short to hold all 24 hour columns is skipped whole.
    if (row.size() < kHourColumnsFrom + 24) {
      continue;
    }
    const std::string data = AsText(row[0]);
    // Only a text Data field can fall inside the window.
    const bool inWindow =
        std::holds_alternative<std::string>(row[0]) && data >= first && data <= last;
    // Only the first row matching the day's Year, Month and Day supplies values; later matching
    // rows are ignored.
    const bool isDay = !dayFound && IsDay(row, day);
    dayFound = dayFound || isDay;
    for (int hour = 0; hour < 24; ++hour) {
      const SqlValue& cell = row[kHourColumnsFrom + static_cast<std::size_t>(hour)];
      if (isDay) {
        profile.values[hour] = AsNumber(cell);
      }
      if (!inWindow) {
        continue;
      }
      // The first text cell an hour meets in the window records the error. That cell still enters
      // the window as AsNumber gives it, and the error later blocks the hour's median.
      if (std::holds_alternative<std::string>(cell) && profile.medianErrors[hour].empty()) {
        profile.medianErrors[hour] = "значение \"" + std::get<std::string>(cell) + "\" не число";
      }
      window[hour].push_back(AsNumber(cell));
    }
  }
  for (int hour = 0; hour < 24; ++hour) {
    bool any = false;
    for (const auto& value : window[hour]) {
      any = any || value.has_value();
    }
    // A median is formed only when some window value is present, so an empty hour stays nullopt
    // rather than taking MedianOf's 0.
    if (any && profile.medianErrors[hour].empty()) {
      profile.medians[hour] = MedianOf(window[hour]);
    }
  }
  return profile;
}

Fof2Profile ReadFof2Profile(Database& database, const Station& source, const CalendarDate& day) {
  std::vector<std::string> columns;
  for (int hour = 0; hour < 24; ++hour) {
    columns.push_back(HourColumn(source.scheme, hour));
  }
  return ProfileOfDay(database.DayRowsOf(source.Table(Parameter::FoF2).name, columns,
                                         day.AddDays(-kMedianWindowDays), day.AddDays(-1), day),
                      day);
}

}  // namespace talver
