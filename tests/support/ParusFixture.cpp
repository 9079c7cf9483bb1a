/*
 * Builds the text of an hourly Parus/AIS station file from ParusFields and writes a run of such
 * files for a catch-up test. ParusFileText fills a fixed line layout, placing the field values at
 * fixed columns through At. PublishMoscowCatchUp calls it once for each hour and each root folder.
 */
#include "tests/support/ParusFixture.h"

#include <algorithm>
#include <vector>

#include "common/Date.h"
#include "common/Files.h"

namespace talver::testing {

namespace {

// `value` right-aligned in a field of `width` characters that starts at 1-based `column`.
std::string At(const std::string& label, std::size_t column, std::size_t width,
               const std::string& value, const std::string& unit = "") {
  std::string line = label;
  // Pads the label with spaces up to the column, or cuts a longer label. For "foF2" at column 14,
  // the value starts at the 14th character.
  line.resize(column - 1, ' ');
  std::string field = value;
  // A value shorter than the field is padded on the left, so "04.35" in width 6 gives " 04.35". A
  // wider value is kept whole and pushes the unit right.
  if (field.size() < width) {
    field.insert(0, width - field.size(), ' ');
  }
  return line + field + unit;
}

}  // namespace

std::string ParusFileText(const ParusFields& f) {
  // At least 20 lines are built so that every fixed index up to 16 and the filler exist. The
  // resize below then cuts the list to f.lines, so a smaller count gives a truncated file.
  std::vector<std::string> lines(static_cast<std::size_t>(std::max(f.lines, 20)));
  lines[0] = f.station + " - DATE: " + f.year + " " + f.month + " " + f.day +
             " - TIME (UT): " + f.hour + ":00";
  lines[1] = "AUTOSCALA 5.3";
  lines[2] = At("foF2", 14, 6, f.foF2, " MHz");
  lines[3] = "MUF(3000)F2 13.1 MHz";
  lines[4] = At("M(3000)F2", 10, 12, f.m3000);
  lines[5] = "fxI 05.7 MHz";
  lines[6] = At("foF1", 14, 6, f.foF1, " MHz");
  lines[7] = At("ftEs", 14, 6, f.es, " MHz");
  lines[8] = "h'Es 094 km";
  lines[9] = "-------------------------------------------------------------------";
  lines[10] = "";
  lines[11] = f.profile;
  lines[12] = "hmF2 430 km";
  lines[13] = "foF2 05.1 MHz";
  lines[14] = "foF1 00.0 MHz [PN]";
  lines[15] = "hmF1 --- km";
  lines[16] = At("foE", 9, 7, f.foE, " MHz");
  for (std::size_t i = 17; i < lines.size(); ++i) {
    // Filler profile rows: i = 17 gives "0107 00.147", and each later row counts up by one.
    lines[i] = "0" + std::to_string(90 + i) + " 00.147";
  }
  lines.resize(static_cast<std::size_t>(f.lines));
  std::string text;
  for (const auto& line : lines) {
    text += line + f.lineEnd;
  }
  return text;
}

void PublishMoscowCatchUp(const std::filesystem::path& folder,
                          const std::vector<std::string>& roots) {
  // Zero-pads to two digits: 7 gives "07", and 12 stays "12".
  const auto two = [](int number) { return (number < 10 ? "0" : "") + std::to_string(number); };
  for (int back = 10; back >= 0; --back) {
    const CalendarDate date = CalendarDate{2019, 10, 7}.AddDays(-back);
    // The last day (back = 0) stops at hour 10; each earlier day has all 24 hours.
    for (int hour = 0; hour <= (back == 0 ? 10 : 23); ++hour) {
      ParusFields fields;
      fields.month = two(date.month);
      fields.day = two(date.day);
      fields.hour = two(hour);
      // Values differ by day and hour: back 10, hour 5 gives "04.15".
      fields.foF2 = two(3 + hour / 4) + "." + two(back + hour);
      for (const std::string& root : roots) {
        const auto file = folder / root / "Moscow/data" /
                          ("19" + DayNumber3(date.DayOfYear()) + HourToLetter(hour) + "00.txt");
        std::filesystem::create_directories(file.parent_path());
        WriteFileText(file, ParusFileText(fields));
      }
    }
  }
}

}  // namespace talver::testing
