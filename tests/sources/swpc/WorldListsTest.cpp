/*
 * Tests ParseWorldList, which turns a station's ionosonde list text into days of soundings, and
 * WriteWorldList, which stores them. A sounding has a time column and five value strings, with
 * missing values as empty strings. The parser also reports the newest column as time and date, a
 * noData flag and a complete flag. Short texts throw WorldListError.
 */
#include "sources/swpc/WorldLists.h"

#include <gtest/gtest.h>

#include "db/Database.h"
#include "tests/support/DbAccess.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SwpcFixture.h"

namespace talver {
namespace {

using testing::IonoLine;
using testing::IonoListText;

// A text cut to ten characters, and a header with no data lines, both throw instead of giving an
// empty list.
TEST(ParseWorldList, HeaderNoDataAndShortLists) {
  EXPECT_THROW(
      ParseWorldList(testing::IonoNoDataText("Warsaw", "").substr(0, 10), StationByKey("Warsaw")),
      WorldListError);
  const std::string sixteen = IonoListText("Warsaw", {});
  EXPECT_THROW(ParseWorldList(sixteen, StationByKey("Warsaw")), WorldListError);
  // "No data" counts with trailing spaces and with further words after it.
  for (const char* line : {"No data", "No data     ", "No data available"}) {
    EXPECT_TRUE(
        ParseWorldList(testing::IonoNoDataText("Warsaw", line), StationByKey("Warsaw")).noData)
        << line;
  }
}

// "-1.0" and "-1.00" become empty strings, and a line whose foF2 is missing is dropped even when
// its other values are present.
TEST(ParseWorldList, ValuesByColumnWithTheirMissingTexts) {
  const auto list = ParseWorldList(
      IonoListText("Warsaw", {{"2019 10 08", "0000", "4.5", "2.98", "-1.0", "-1.0", "2.2"},
                              {"2019 10 08", "0015", "-1.0", "3.10", "3.4", "2.3", "2.5"},
                              {"2019 10 08", "0100", "4.7", "-1.00", "3.5", "2.4", "-1.0"}}),
      StationByKey("Warsaw"));
  ASSERT_EQ(list.days.size(), 1u);
  const auto& soundings = list.days[0].soundings;
  ASSERT_EQ(soundings.size(), 2u);  // the line without foF2 is dropped whole
  EXPECT_EQ(soundings[0].column, "0000");
  EXPECT_EQ(soundings[0].values, (std::array<std::string, 5>{"4.5", "2.98", "", "", "2.2"}));
  EXPECT_EQ(soundings[1].column, "0100");
  EXPECT_EQ(soundings[1].values, (std::array<std::string, 5>{"4.7", "", "3.5", "2.4", ""}));
  // Freshness comes from the last kept line: column "0100" becomes "01:00", with the date as
  // day.month.year.
  EXPECT_EQ(list.newest.time, "01:00");
  EXPECT_EQ(list.newest.date, "08.10.2019");
}

// The newest time is taken from the last line's column as written: "2345" becomes "23:45".
TEST(ParseWorldList, FreshnessIsTheLastLineAsTheListWritesIt) {
  const auto list = ParseWorldList(
      IonoListText("Dourbes", {{"2019 10 08", "0000", "4.1"}, {"2019 10 08", "2345", "3.6"}}),
      StationByKey("Dourbes"));
  EXPECT_EQ(list.newest.time, "23:45");
  EXPECT_EQ(list.newest.date, "08.10.2019");
}

// A real data line, the excerpt's second line, is appended after a header with no data.
TEST(ParseWorldList, RealDataLineAndQuarterHours) {
  const auto line = testing::SplitSourceLines(
      "tests/data/real/swpc_iono_day/Boulder_iono_20181223_line_EXCERPT.txt");
  std::string text = IonoListText("Boulder", {});
  text += line.at(1) + "\n";
  const auto list = ParseWorldList(text, StationByKey("Boulder"));
  ASSERT_EQ(list.days.size(), 1u);
  EXPECT_EQ(list.days[0].date, (CalendarDate{2018, 12, 23}));
  ASSERT_EQ(list.days[0].soundings.size(), 1u);
  // The quarter-hour time 16:15 is kept as column "1615".
  EXPECT_EQ(list.days[0].soundings[0].column, "1615");
  EXPECT_EQ(list.days[0].soundings[0].values,
            (std::array<std::string, 5>{"4.6", "3.83", "3.4", "2.3", "2.3"}));
  EXPECT_EQ(list.newest.time, "16:15");
}

// Of the three soundings in hour 07, the one at minute 13 is kept under "0700"; the 00 and 45
// lines are not taken.
TEST(ParseWorldList, JuliusruhSoundsAtMinuteThirteen) {
  const auto list = ParseWorldList(IonoListText("Juliusruh", {{"2019 10 08", "0700", "9.9"},
                                                              {"2019 10 08", "0713", "5.1"},
                                                              {"2019 10 08", "0745", "9.8"}}),
                                   StationByKey("Juliusruh"));
  ASSERT_EQ(list.days[0].soundings.size(), 1u);
  EXPECT_EQ(list.days[0].soundings[0].column, "0700");
  EXPECT_EQ(list.days[0].soundings[0].values[kWorldFoF2], "5.1");
  // Freshness follows the column, "07:00", not the raw 07:13.
  EXPECT_EQ(list.newest.time, "07:00");
}

// Two days of Athens data go into the five Athens tables.
TEST(WriteWorldList, TwoDaysWithMidnightIntoTheDayBefore) {
  testing::Sandbox sandbox;
  Database db(sandbox.CreateDatabaseFile());
  const auto list = ParseWorldList(
      IonoListText("Athens", {{"2019 10 07", "2345", "3.9", "3.00", "-1.0", "-1.0", "-1.0"},
                              {"2019 10 08", "0000", "3.8", "2.90", "-1.0", "-1.0", "1.9"},
                              {"2019 10 08", "0015", "3.7"}}),
      StationByKey("Athens"));
  ASSERT_EQ(list.days.size(), 2u);
  WriteWorldList(db, StationByKey("Athens"), list);
  for (const char* table : {"AthensFoF2", "AthensFoF1", "AthensfoE", "AthensFoEs", "AthensM3000"}) {
    // Each table has two rows: one for the first day, and one for the second.
    EXPECT_EQ(testing::RowCount(db, table), 2) << table;
  }
  EXPECT_EQ(testing::DayValue(db, "AthensFoF2", {2019, 10, 7}, "2345"), 3.9);
  // The second day's 00:00 line is written both as "2400" of the first day and as "0000" of its
  // own day.
  EXPECT_EQ(testing::DayValue(db, "AthensFoF2", {2019, 10, 7}, "2400"), 3.8);
  // The same applies to the other values: FoEs 1.9 appears under "2400" of the first day.
  EXPECT_EQ(testing::DayValue(db, "AthensFoEs", {2019, 10, 7}, "2400"), 1.9);
  EXPECT_EQ(testing::DayValue(db, "AthensFoF2", {2019, 10, 8}, "0000"), 3.8);
  EXPECT_EQ(testing::DayValue(db, "AthensFoF2", {2019, 10, 8}, "0015"), 3.7);
  EXPECT_EQ(testing::DayValue(db, "AthensM3000", {2019, 10, 8}, "0000"), 2.9);
  EXPECT_EQ(list.newest.time, "00:15");
  EXPECT_EQ(list.newest.date, "08.10.2019");
}

// A date that cannot be read stops the parse: the first day is kept, complete is false, and no
// newest time is given.
TEST(ParseWorldList, AnUnreadableDateEndsTheListWithoutFreshness) {
  const auto list = ParseWorldList(
      IonoListText("Eglin", {{"2019 10 08", "0000", "3.8"}, {"2019 xx 09", "0000", "3.9"}}),
      StationByKey("Eglin"));
  EXPECT_FALSE(list.complete);
  ASSERT_EQ(list.days.size(), 1u);
  EXPECT_EQ(list.days[0].soundings.size(), 1u);
  EXPECT_EQ(list.newest.time, "");
}

}  // namespace
}  // namespace talver
