#include "sources/parus/ParusFile.h"

#include "common/Text.h"
#include "db/Database.h"

namespace talver {

namespace {

bool IsMissing(std::string_view value) {
  return value == "N/A" || value == "NO";
}

std::string WithoutLeadingZero(std::string_view text) {
  // Only a two-character text with a leading zero loses the zero: "06" gives "6", while "10" and
  // "0" stay as they are.
  if (text.size() == 2 && text[0] == '0') {
    return std::string(text.substr(1));
  }
  return std::string(text);
}

// p is the 1-based column of the marker's first character.
std::size_t MarkerColumn(std::string_view line, std::string_view marker) {
  const std::size_t at = line.find(marker);
  // 0 can mean "not found" because a found marker is always at column 1 or later.
  return at == std::string_view::npos ? 0 : at + 1;
}

}  // namespace

ParusRecord ZagruzkaDannyh(std::string_view text) {
  ParusRecord record;
  const auto lines = SplitLines(text);
  const std::string_view first = lines.empty() ? std::string_view() : lines[0];
  const std::size_t p = MarkerColumn(first, "DATE:");
  const std::size_t q = MarkerColumn(first, "(UT):");
  if (p == 0 || q == 0) {
    throw ParusFormatError("в первой строке нет \"DATE:\" и \"(UT):\"");
  }
  // With "DATE:" at column 1, the year is read from columns 7 to 10, the month from 12 to 13 and
  // the day from 15 to 16; the characters between them are not checked.
  const std::string_view yearText = Columns(first, p + 6, p + 9);
  const std::string_view monthText = Columns(first, p + 11, p + 12);
  const std::string_view dayText = Columns(first, p + 14, p + 15);
  const std::string_view hourText = Columns(first, q + 6, q + 7);
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  if (!ParseWholeNumber(yearText, year) || !ParseWholeNumber(monthText, month) ||
      !ParseWholeNumber(dayText, day) || !ParseWholeNumber(hourText, hour) || hour < 0 ||
      hour > 23 || !CalendarDate::IsValid(year, month, day)) {
    throw ParusFormatError("дата и час первой строки не читаются");
  }
  if (lines.size() < 12) {
    return record;  // a station file too short for its values: taken, nothing stored
  }

  const std::string_view foF2 = Columns(lines[2], 14, 19);
  if (IsMissing(foF2)) {
    return record;
  }
  const std::string_view profile = Trim(lines[11]);
  const bool noProfile = profile == "NO PROFILE FOUND" || profile == "NO DATA FOR AIP";
  const bool hasProfile = !noProfile && !Columns(lines[11], 9, 15).empty();
  if (hasProfile && lines.size() < 17) {
    return record;
  }

  const auto valueOrEmpty = [](std::string_view value) {
    return IsMissing(value) ? std::string() : std::string(value);
  };
  record.accepted = true;
  record.date = CalendarDate{year, month, day};
  record.hour = hour;
  // foF2 is stored as read, even when blank; in the other values, "N/A" and "NO" become empty
  // strings.
  record.values[0] = std::string(foF2);
  record.values[1] = valueOrEmpty(Columns(lines[4], 10, 21));
  record.values[2] = valueOrEmpty(Columns(lines[6], 14, 19));
  record.values[3] = valueOrEmpty(Columns(lines[7], 14, 19));
  record.values[4] = hasProfile ? std::string(Columns(lines[16], 9, 15)) : std::string();
  record.newest.time = std::string(hourText) + ":00";
  record.newest.date =
      std::string(dayText) + "." + WithoutLeadingZero(monthText) + "." + std::string(yearText);
  return record;
}

void WriteParusRecord(Database& database, const Station& station, const ParusRecord& record,
                      const std::optional<CalendarDate>& previousDay) {
  if (!record.accepted) {
    return;
  }
  const std::string column = HourColumn(station.scheme, record.hour);
  for (std::size_t i = 0; i < kParusParameters.size(); ++i) {
    // Nothing is written for an empty value, and the values keep the order of kParusParameters.
    if (!record.values[i].empty()) {
      database.VvodDanBD(station.Table(kParusParameters[i]).name, record.date.year,
                         record.date.month, record.date.day, column, record.values[i], previousDay);
    }
  }
}

}  // namespace talver
