/*
 * Reads SWPC's daily solar and geomagnetic index files into string fields and stores them. Each
 * Parse function picks one line and cuts fixed columns out of it: the last non-blank line of
 * DSD.txt, the 37th line of AK.txt, or the last dated line of the DGD data. The parsers check no
 * values. ZagruzkaF107W and ZagruzkaAK test the strings as numbers before anything is written.
 */
#include "sources/swpc/DailyIndices.h"

#include "common/Text.h"
#include "db/SpaceWeather.h"
#include "services/Display.h"

namespace talver {

namespace {

double Number(const std::string& text) {
  return StrToFloatTolerant(text);
}

}  // namespace

DailySolarData ParseDsd(std::string_view text) {
  const auto lines = SplitLines(text);
  // Walks back from the end, past trailing blank lines, to the newest day.
  auto last = lines.rbegin();
  while (last != lines.rend() && Trim(*last).empty()) {
    ++last;
  }
  if (last == lines.rend()) {
    throw IndexFileError("в файле DSD.txt нет строк");
  }
  const std::string_view line = *last;
  // Year, month, day, flux and sunspot number are taken from columns 1–4, 6–7, 9–10, 12–15 and
  // 19–22 of that line.
  return DailySolarData{std::string(Columns(line, 1, 4)), std::string(Columns(line, 6, 7)),
                        std::string(Columns(line, 9, 10)), std::string(Columns(line, 12, 15)),
                        std::string(Columns(line, 19, 22))};
}

void ZagruzkaF107W(Database& database, Display& display, const DailySolarData& data) {
  // The values are shown before they are checked, so an undated or non-numeric line still reaches
  // the display.
  display.ShowSolarIndices("W = " + data.w + "; SFI = " + data.sfi);
  int year = 0;
  int month = 0;
  int day = 0;
  // The date must parse and must exist as a calendar day.
  const bool dated = ParseWholeNumber(data.year, year) && ParseWholeNumber(data.month, month) &&
                     ParseWholeNumber(data.day, day) && CalendarDate::IsValid(year, month, day);
  if (!dated || !IsPlainNumber(data.sfi) || !IsPlainNumber(data.w)) {
    return;  // the table keeps what it has
  }
  WriteF107W(database, Number(data.sfi), Number(data.w), CalendarDate{year, month, day});
}

DailyGeomagneticData ParseAk(std::string_view text) {
  const auto lines = SplitLines(text);
  if (lines.size() < 37) {
    throw IndexFileError("в файле AK.txt меньше 37 строк");
  }
  // Index 36 is the 37th line.
  const std::string_view line = lines[36];
  DailyGeomagneticData data;
  data.ap = std::string(Columns(line, 28, 30));
  for (std::size_t i = 0; i < data.k.size(); ++i) {
    // Each K takes two columns, six apart: K1 is at columns 35–36 and K8 at 77–78.
    const std::size_t first = 35 + 6 * i;
    data.k[i] = std::string(Columns(line, first, first + 1));
  }
  return data;
}

bool IsDailyGeomagneticData(std::string_view text) {
  for (const std::string_view line : SplitLines(text)) {
    // A test at position 0 makes this a prefix match. The first ":Product:" line alone decides the
    // answer.
    if (line.rfind(":Product:", 0) == 0) {
      return line.find("DGD") != std::string_view::npos ||
             line.find("Daily Geomagnetic") != std::string_view::npos;
    }
    // Header lines are empty or start with ':' or '#'. The first other line ends the search with
    // false.
    if (!line.empty() && line.front() != ':' && line.front() != '#') {
      break;
    }
  }
  return false;
}

DailyGeomagneticData ParseDgd(std::string_view text) {
  const auto lines = SplitLines(text);
  auto last = lines.rbegin();
  int year = 0;
  // The newest day is the last line whose columns 1–4 read as a whole number. Blank lines and text
  // after the data are skipped.
  while (last != lines.rend() && !ParseWholeNumber(Columns(*last, 1, 4), year)) {
    ++last;
  }
  if (last == lines.rend()) {
    throw IndexFileError("в суточных геомагнитных данных нет строк данных");
  }
  const std::string_view line = *last;
  DailyGeomagneticData data;
  data.ap = std::string(Columns(line, 57, 62));
  // Planetary K in thirds takes six columns each ("  1.33"); the older whole K two ("-1").
  const bool thirds = Columns(line, 64, 69).find('.') != std::string_view::npos;
  for (std::size_t i = 0; i < data.k.size(); ++i) {
    // In thirds, K8 is read from columns 106–111. In the whole-number layout, it is read from
    // columns 78–79.
    const std::size_t first = 64 + (thirds ? 6 : 2) * i;
    data.k[i] = std::string(Columns(line, first, first + (thirds ? 5 : 1)));
  }
  return data;
}

void ZagruzkaAK(Database& database, const DailyGeomagneticData& data,
                const CalendarDate& localToday, std::string& apText, std::string& kiText) {
  // apText is set before anything is checked, so even an invalid Ap is shown.
  apText = data.ap;
  int ap = 0;
  const bool apValid = ParseWholeNumber(data.ap, ap);
  std::array<double, 8> k{};
  for (std::size_t i = 0; i < data.k.size(); ++i) {
    if (!IsPlainNumber(data.k[i])) {
      throw IndexFileError("индекс K \"" + data.k[i] + "\" не число");
    }
    const double value = Number(data.k[i]);
    // -1 marks a missing K. kiText ends as the last K that is not -1, and stays unchanged when all
    // eight are -1.
    if (value != -1) {
      kiText = data.k[i];
    }
    k[i] = value;
  }
  if (!apValid) {
    return;  // the insert could not be formed; the table keeps its rows
  }
  WriteAk(database, localToday, ap, k);
}

}  // namespace talver
