/*
 * Parses a world ionosonde daily list into days of soundings, and writes those soundings into the
 * station's per-parameter day tables. ParseWorldList skips the 16 header lines. It opens a new day
 * whenever a line's day number changes, and keeps only lines at the station's chosen minute (when
 * one is set) that carry a foF2 value. It also builds a freshness stamp from the last day and time
 * it read. WriteWorldList first ensures each day's five rows in kRowOrder, then stores every
 * non-missing value through VvodDanBD.
 */
#include "sources/swpc/WorldLists.h"

#include "common/Text.h"
#include "db/Database.h"

namespace talver {

namespace {

// One characteristic's place in a data line, as the columns passed to Columns, and the exact text
// the list writes there when nothing was measured.
struct Field {
  WorldCharacteristic characteristic;
  std::size_t first;
  std::size_t last;
  std::string_view missing;
};

// Each entry names its own characteristic, so the order of this table does not have to follow
// WorldCharacteristic.
constexpr Field kFields[] = {
    {kWorldFoF2, 21, 24, "-1.0"}, {kWorldM3000, 30, 34, "-1.00"}, {kWorldFoF1, 63, 66, "-1.0"},
    {kWorldFoE, 68, 71, "-1.0"},  {kWorldFoEs, 77, 80, "-1.0"},
};

// The order in which a day's rows are made.
constexpr Parameter kRowOrder[] = {Parameter::FoF2, Parameter::FoF1, Parameter::FoE, Parameter::Es,
                                   Parameter::M3000};

// Reads year, month and day from columns 1–4, 6–7 and 9–10 and keeps the texts as written, because
// the freshness stamp repeats them. Returns nullopt if a part is not a whole number or the date
// does not exist, as with month 02 and day 30.
std::optional<WorldListDay> DayOf(std::string_view line) {
  WorldListDay day;
  day.yearText = std::string(Columns(line, 1, 4));
  day.monthText = std::string(Columns(line, 6, 7));
  day.dayText = std::string(Columns(line, 9, 10));
  int year = 0;
  int month = 0;
  int number = 0;
  if (!ParseWholeNumber(day.yearText, year) || !ParseWholeNumber(day.monthText, month) ||
      !ParseWholeNumber(day.dayText, number) || !CalendarDate::IsValid(year, month, number)) {
    return std::nullopt;
  }
  day.date = CalendarDate{year, month, number};
  return day;
}

}  // namespace

std::string WorldListFile(const Station& station) {
  return station.key + "_iono.txt";
}

WorldList ParseWorldList(std::string_view text, const Station& station) {
  const auto lines = SplitLines(text);
  // The 16 header lines plus at least one line for the data or the "No data" note.
  if (lines.size() < 17) {
    throw WorldListError("в списке " + WorldListFile(station) + " меньше 17 строк");
  }
  WorldList list;
  // The "No data" note is looked for only in the first line after the header.
  if (Trim(lines[16].substr(0, 8)) == "No data") {
    list.noData = true;
    return list;
  }
  const std::string_view hourMinute = station.listHourMinute;
  std::string timeText;
  for (std::size_t i = 16; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (Trim(line).empty()) {
      continue;
    }
    // Only the day number is compared, so the list must keep each day's lines together: a day that
    // appears again after another starts a second WorldListDay.
    if (list.days.empty() || Columns(line, 9, 10) != list.days.back().dayText) {
      auto day = DayOf(line);
      if (!day) {
        // An unreadable date ends parsing; the days already read are kept, but newest stays empty
        // because complete is now false.
        list.complete = false;
        break;
      }
      list.days.push_back(std::move(*day));
    }
    // With a minute set, only lines at that minute are kept, and the column becomes the hour
    // followed by "00". For example, minute "15" turns a 07:15 line into "0700". Without a minute,
    // the full time such as "0715" is used.
    if (!hourMinute.empty()) {
      if (Columns(line, 15, 16) != hourMinute) {
        continue;
      }
      timeText = std::string(Columns(line, 13, 14)) + "00";
    } else {
      timeText = std::string(Columns(line, 13, 16));
    }
    // timeText has already been set here, so the newest time below also counts a line whose foF2
    // is missing.
    if (Columns(line, 21, 24) == "-1.0") {
      continue;  // without foF2 nothing of the line is kept
    }
    WorldSounding sounding;
    sounding.column = timeText;
    for (const Field& field : kFields) {
      const std::string_view value = Columns(line, field.first, field.last);
      if (value != field.missing) {
        sounding.values[field.characteristic] = std::string(value);
      }
    }
    list.days.back().soundings.push_back(std::move(sounding));
  }
  if (list.complete && !list.days.empty()) {
    const WorldListDay& last = list.days.back();
    // For example, the texts "08", "10", "2019" and the time "2345" give "08.10.2019" and "23:45".
    list.newest.date = last.dayText + "." + last.monthText + "." + last.yearText;
    list.newest.time = std::string(Trim(timeText.substr(0, 2))) + ":" +
                       std::string(Trim(timeText.size() > 2 ? timeText.substr(2, 4) : ""));
  }
  return list;
}

void WriteWorldList(Database& database, const Station& station, const WorldList& list) {
  for (const WorldListDay& day : list.days) {
    for (const Parameter parameter : kRowOrder) {
      database.EnsureDayRow(station.Table(parameter).name, day.date);
    }
    const CalendarDate previous = day.date.AddDays(-1);
    for (const WorldSounding& sounding : day.soundings) {
      // c is a WorldCharacteristic index, and kWorldParameters maps it to the parameter whose
      // table takes the value.
      for (std::size_t c = 0; c < sounding.values.size(); ++c) {
        if (sounding.values[c].empty()) {
          continue;
        }
        const std::string& table = station.Table(kWorldParameters[c]).name;
        database.VvodDanBD(table, day.date.year, day.date.month, day.date.day, sounding.column,
                           sounding.values[c]);
        // A midnight value also closes the previous day: 08.10.2019 at 0000 is stored again as
        // 2400 of 07.10.2019.
        if (sounding.column == "0000") {
          database.VvodDanBD(table, previous.year, previous.month, previous.day, "2400",
                             sounding.values[c]);
        }
      }
    }
  }
}

}  // namespace talver
