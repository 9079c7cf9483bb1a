// Writes what the servers of a full ten-day catch-up publish on 7 October 2019 at 10:20 UT,
// one folder per server: Moscow and Rome share one host, as they do in the field.
//   <dir>/parus-ingv/{Moscow,Roma}/data/   <dir>/parus-nsk/parus/38502/
//   <dir>/digisonde/OneDaySecure/          <dir>/swpc-web/text/        <dir>/swpc-ftp/pub/...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "common/Date.h"
#include "db/Catalogue.h"
#include "sources/swpc/WorldLists.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/SaoFixture.h"
#include "tests/support/SwpcFixture.h"

namespace {

using namespace talver;

// Folder that every Write call puts its files under. main sets it once from the command line,
// before anything is written.
std::filesystem::path root;

// Creates whatever folders the relative path needs, then writes the text in binary mode so the
// fixture text lands byte for byte.
void Write(const std::string& relative, const std::string& text) {
  const auto path = root / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Zero-padded to two digits, so 7 gives "07"; a number over 99 keeps all its digits.
std::string Two(int number) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", number);
  return buffer;
}

// Formats one double with the given printf format into a 32-byte buffer.
std::string Value(const char* format, double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: talver_catchup_fixtures DIR\n";
    return 2;
  }
  root = argv[1];
  // Day 280 is the last day published, and hour 10 is its last hour; every series below stops
  // there.
  const int today = 280;
  const int lastHour = 10;
  // threeDigits picks a zero-padded three-digit day number for the file name instead of plain
  // digits. base offsets foF2 so each station's values differ.
  const struct {
    const char* folder;
    bool threeDigits;
    double base;
  } parus[] = {{"parus-ingv/Moscow/data/", true, 3.0},
               {"parus-nsk/parus/38502/", false, 4.0},
               {"parus-ingv/Roma/data/", true, 5.0}};
  for (const auto& station : parus) {
    // Eleven days, days 270 to 280 inclusive. Only the last day stops short at lastHour.
    for (int day = today - 10; day <= today; ++day) {
      const CalendarDate date = CalendarDate::FromDayOfYear(2019, day);
      for (int hour = 0; hour <= (day == today ? lastHour : 23); ++hour) {
        testing::ParusFields fields;
        fields.month = Two(date.month);
        fields.day = Two(date.day);
        fields.hour = Two(hour);
        // foF2 rises 0.1 an hour and 0.01 a day from day 270. Moscow at hour 5 of day 275 gives
        // 3.0 + 0.5 + 0.05 = 3.55, written "03.55" by %05.2f.
        fields.foF2 = Value("%05.2f", station.base + hour * 0.1 + (day - 270) * 0.01);
        // foF1 holds a value only on hours divisible by 3; every other hour carries "N/A".
        fields.foF1 = hour % 3 ? "N/A" : "03.10";
        // For days 270 to 280 both forms give the same three digits; they would differ only below
        // day 100, as "099" against "99".
        const std::string number = station.threeDigits ? DayNumber3(day) : std::to_string(day);
        Write(std::string(station.folder) + "19" + number + HourToLetter(hour) + "00.txt",
              testing::ParusFileText(fields));
      }
    }
  }

  // One SAO file per day, with four records an hour at minutes 0, 15, 30 and 45. They are gathered
  // into one text, so the last day's file ends at 10:45.
  for (int day = today - 10; day <= today; ++day) {
    const CalendarDate date = CalendarDate::FromDayOfYear(2019, day);
    std::string text;
    for (int hour = 0; hour <= (day == today ? lastHour : 23); ++hour) {
      for (int minute = 0; minute < 60; minute += 15) {
        testing::SaoRecord record;
        record.dayOfYear = day;
        record.month = date.month;
        record.day = date.day;
        record.hour = hour;
        record.minute = minute;
        // For example, hour 10 minute 45 gives 5.0 + 0.5 + 0.045, written "5.545".
        record.fields[testing::kFieldFoF2] = Value("%.3f", 5.0 + hour * 0.05 + minute * 0.001);
        record.fields[testing::kFieldM3000] = "3.120";
        record.fields[testing::kFieldFoE] = "2.450";
        text += testing::SaoRecordText(record);
      }
    }
    Write("digisonde/OneDaySecure/PQ052_2019" + DayNumber3(day) + ".SAO", text);
  }

  Write("swpc-web/text/storm-corrections-yesterday.txt",
        testing::StormText({{20, "4"}, {21, "5"}, {22, "6"}, {23, "6"}}));
  Write("swpc-web/text/storm-corrections-today.txt",
        testing::StormText({{0, "6"}, {8, "9"}, {9, "11"}, {10, "12"}}));
  Write("swpc-ftp/pub/latest/DSD.txt",
        testing::DsdText({{"2019 10 06", 67, 5}, {"2019 10 07", 68, 11}}));
  Write("swpc-ftp/pub/latest/AK.txt",
        testing::AkText(7, {"1", "2", "2", "3", "-1", "-1", "-1", "-1"}));
  // One list file per station, in WorldListOrder, holding the last two days in 15-minute steps.
  for (const Station* station : WorldListOrder()) {
    std::vector<testing::IonoLine> lines;
    for (const char* date : {"2019 10 06", "2019 10 07"}) {
      for (int minutes = 0; minutes < 24 * 60; minutes += 15) {
        // On the last day the series ends at minute 600. Minute 615 fails the test, so the last
        // line is at 1000.
        if (std::string(date) == "2019 10 07" && minutes > lastHour * 60) {
          break;
        }
        testing::IonoLine line;
        line.date = date;
        // Time written as four digits: minute 615 gives Two(10) + Two(15) = "1015".
        line.time = Two(minutes / 60) + Two(minutes % 60);
        // foF2 repeats every 300 minutes. Minute 250 gives 4.0 + 2.5, written "6.5".
        line.foF2 = Value("%.1f", 4.0 + (minutes % 300) / 100.0);
        lines.push_back(line);
      }
    }
    Write("swpc-ftp/pub/lists/iono_day/" + WorldListFile(*station),
          testing::IonoListText(station->key, lines));
  }
  return 0;
}
