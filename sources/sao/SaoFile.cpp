/*
 * Parses one SAO day file into at most one set of values per hour, and writes those values into
 * the station's day tables, one table per characteristic. The parser finds each record by its "FF"
 * stamp for the requested day. It keeps records whose stamp carries the right month and day and
 * that have two lines after the stamp, then lets ChooseHours pick one record per hour from their
 * sounding times. The characteristic fields are cut from the first or second line after the chosen
 * stamp. WriteSaoDay then stores every non-empty value, which relies on SaoCharacteristic's order
 * matching kSaoParameters.
 */
#include "sources/sao/SaoFile.h"

#include <algorithm>
#include <cstdio>

#include "common/Text.h"
#include "db/Database.h"
#include "sources/HourChoice.h"

namespace talver {

namespace {

// secondLine selects the record's second line after the stamp instead of the first. first and last
// are the column bounds handed to Columns.
struct FieldPosition {
  SaoCharacteristic characteristic;
  bool secondLine;
  std::size_t first;
  std::size_t last;
};

constexpr FieldPosition kFields[] = {
    {kSaoFoF2, false, 1, 8},   {kSaoFoF1, false, 9, 16}, {kSaoM3000, false, 17, 24},
    {kSaoFmin, false, 33, 40}, {kSaoEs, false, 41, 48},  {kSaoFoE, false, 65, 72},
    {kSaoFoEp, true, 97, 104},
};

// "9999.000" marks an absent value; a value that is not a plain number is no value either.
std::string FieldValue(std::string_view line, const FieldPosition& field) {
  const std::string_view text = Columns(line, field.first, field.last);
  if (text == "9999.000" || !IsPlainNumber(text)) {
    return {};
  }
  // M3000 must also be positive, so a zero or negative one counts as no value.
  if (field.characteristic == kSaoM3000 && !(StrToFloatTolerant(text) > 0)) {
    return {};
  }
  return std::string(text);
}

std::string TwoDigits(int number) {
  char buffer[16];
  // Pads with a leading zero: 7 becomes "07".
  std::snprintf(buffer, sizeof buffer, "%02d", number);
  return buffer;
}

}  // namespace

SaoDay ZagruzkaDannyhDigizond(std::string_view text, int year, int dayOfYear) {
  const auto lines = SplitLines(text);
  // For year 2019 and day 280, the key is "FF2019280".
  const std::string dayKey = "FF" + std::to_string(year) + DayNumber3(dayOfYear);
  // An impossible day is rejected before any line is scanned.
  if (dayOfYear < 1 || dayOfYear > DaysInYear(year)) {
    throw SaoFormatError("в году " + std::to_string(year) + " нет дня " +
                         std::to_string(dayOfYear));
  }
  SaoDay result;
  result.date = CalendarDate::FromDayOfYear(year, dayOfYear);
  result.newest.date = result.date.DottedNoZeros();
  // For 7 October, this gives "1007", which must follow the key in each stamp.
  const std::string monthDay = TwoDigits(result.date.month) + TwoDigits(result.date.day);

  int complete = 0;
  int newestFoF2Hour = -1;
  // The complete records of the day: when each was sounded, and where its lines start.
  std::vector<DateTime> times;
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t at = lines[i].find(dayKey);
    if (at == std::string_view::npos) {
      continue;
    }
    // "FF" + year + day number + month and day + hour and minute.
    const std::string stamp(lines[i].substr(at, dayKey.size() + 8));
    // A stamp with the right year and day number but another month and day is left out.
    if (lines[i].substr(at + dayKey.size(), 4) != monthDay) {
      result.leftOut.push_back(stamp + " (дата не этого дня)");
      continue;
    }
    // A record needs the two lines after its stamp. A stamp on the last or last-but-one line is
    // left out as cut short.
    if (i + 2 >= lines.size()) {
      result.leftOut.push_back(stamp + " (оборвана)");
      continue;
    }
    // A record is counted as complete before its time is checked. A record with an unreadable time
    // therefore still prevents the "no complete records" error, even though it fills no hour.
    ++complete;
    const std::string_view time = lines[i].substr(at + dayKey.size() + 4, 6);
    DateTime sounded{result.date, 0, 0, 0, 0};
    if (time.size() < 4 || !ParseWholeNumber(time.substr(0, 2), sounded.hour) ||
        !ParseWholeNumber(time.substr(2, 2), sounded.minute) || sounded.hour > 23 ||
        sounded.minute > 59) {
      continue;  // no time of day: it can stand for no hour
    }
    // Seconds are optional and default to 0.
    if (time.size() < 6 || !ParseWholeNumber(time.substr(4, 2), sounded.second)) {
      sounded.second = 0;
    }
    // times and starts run in parallel, so chosen.index finds the record's line in starts.
    times.push_back(sounded);
    starts.push_back(i);
  }
  // Each hour of the day takes the record nearest to HH:00 (the next day's 00 UT belongs to
  // the next file).
  for (const ChosenHour& chosen : ChooseHours(times)) {
    // A choice that falls on another date fills no hour of this file.
    if (chosen.hour.date != result.date) {
      continue;
    }
    const auto hour = static_cast<std::size_t>(chosen.hour.hour);
    const std::size_t i = starts[chosen.index];
    for (const FieldPosition& field : kFields) {
      // All seven fields of the chosen hour are set, and a field with no value is set to empty.
      result.hours[hour][field.characteristic] =
          FieldValue(lines[i + (field.secondLine ? 2 : 1)], field);
    }
    if (!result.hours[hour][kSaoFoF2].empty()) {
      newestFoF2Hour = std::max(newestFoF2Hour, chosen.hour.hour);
    }
  }
  // The error lists every left-out record with its reason, so the journal shows why nothing was
  // usable.
  if (complete == 0) {
    std::string why = "в файле нет полных записей за день " + dayKey.substr(2);
    for (const auto& record : result.leftOut) {
      why += "; " + record;
    }
    throw SaoFormatError(why);
  }
  // Hour 12 as the newest hour with a foF2 gives "12:00".
  if (newestFoF2Hour >= 0) {
    result.loaded = true;
    result.newest.time = TwoDigits(newestFoF2Hour) + ":00";
  }
  return result;
}

void WriteSaoDay(Database& database, const Station& station, const SaoDay& day) {
  for (const Parameter parameter : kSaoParameters) {
    // The rows are ensured first for all seven tables, so a day with no values still gets its
    // rows.
    database.EnsureDayRow(station.Table(parameter).name, day.date);
  }
  const CalendarDate previous = day.date.AddDays(-1);
  for (int hour = 0; hour < 24; ++hour) {
    const auto& values = day.hours[static_cast<std::size_t>(hour)];
    // c indexes both SaoCharacteristic and kSaoParameters, so the two orders must stay equal.
    for (std::size_t c = 0; c < values.size(); ++c) {
      if (values[c].empty()) {
        continue;
      }
      // The previous date is passed only for hour 0, so that value is written twice.
      database.VvodDanBD(station.Table(kSaoParameters[c]).name, day.date.year, day.date.month,
                         day.date.day, HourColumn(station.scheme, hour), values[c],
                         hour == 0 ? std::optional<CalendarDate>(previous) : std::nullopt);
    }
  }
}

}  // namespace talver
