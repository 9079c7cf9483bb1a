/*
 * Checks ZagruzkaDannyhDigizond, which reads a day's SAO text for a given year and day of year
 * into a SaoDay. The SaoDay holds seven characteristic strings per hour slot, a loaded flag, the
 * newest hour taken, and a leftOut list of records of another date or cut short. It also checks
 * WriteSaoDay, which stores a SaoDay into a station's tables. Each hour slot takes every value
 * from the one record nearest to it within a quarter hour. Texts are built by the fixture's
 * SaoRecordText, and real samples cover merged columns and mixed line ends.
 */
#include "sources/sao/SaoFile.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/Text.h"
#include "db/Database.h"
#include "tests/support/DbAccess.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SaoFixture.h"
#include "tests/support/Stations.h"

namespace talver {
namespace {

using testing::SaoRecord;
using testing::SaoRecordText;

// Only hour, minute and fields are set; the cases rely on the fixture's other defaults dating each
// record 7 Oct 2019, day 280.
SaoRecord Record(int hour, int minute, std::map<int, std::string> fields) {
  SaoRecord record;
  record.hour = hour;
  record.minute = minute;
  record.fields = std::move(fields);
  return record;
}

// Indexes the hour slot first, then the characteristic.
const std::string& Value(const SaoDay& day, int hour, SaoCharacteristic c) {
  return day.hours[static_cast<std::size_t>(hour)][c];
}

TEST(ZagruzkaDannyhDigizond, KeepsTheFullHourSoundings) {
  using testing::kFieldFoF2;
  struct Case {
    const char* name;
    std::string text;
    std::function<void(const SaoDay&)> check;
  };
  const Case cases[] = {
      {"all seven characteristics of a 12:00 record",
       SaoRecordText(Record(12, 0,
                            {{kFieldFoF2, "4.850"},
                             {testing::kFieldFoF1, "3.900"},
                             {testing::kFieldM3000, "3.129"},
                             {testing::kFieldFmin, "1.550"},
                             {testing::kFieldEs, "2.550"},
                             {testing::kFieldFoE, "2.560"},
                             {testing::kFieldFoEp, "2.503"}})),
       [](const SaoDay& d) {
         EXPECT_EQ(d.date, (CalendarDate{2019, 10, 7}));
         // Slot order is foF2, foF1, fmin, foE, Es, M(3000)F2, foEp, which is not the order of the
         // fields in the record.
         EXPECT_EQ((d.hours[12]), (std::array<std::string, 7>{"4.850", "3.900", "1.550", "2.560",
                                                              "2.550", "3.129", "2.503"}));
         EXPECT_TRUE(d.loaded);
         EXPECT_EQ(d.newest.time, "12:00");
         EXPECT_EQ(d.newest.date, "7.10.2019");
       }},
      {"a lone 00:00 record", SaoRecordText(Record(0, 0, {{kFieldFoF2, "3.100"}})),
       [](const SaoDay& d) {
         EXPECT_EQ(Value(d, 0, kSaoFoF2), "3.100");
         EXPECT_EQ(d.newest.time, "00:00");
       }},
      {"M(3000)F2 of 0.000 or not a number is dropped; foF2 0.000 counts",
       SaoRecordText(Record(1, 0, {{kFieldFoF2, "0.000"}, {testing::kFieldM3000, "0.000"}})) +
           SaoRecordText(Record(2, 0, {{testing::kFieldM3000, "abc"}})),
       [](const SaoDay& d) {
         // foF2 of 0.000 is kept and sets loaded and the newest hour, while M(3000)F2 of 0.000 or
         // "abc" is dropped.
         EXPECT_EQ(Value(d, 1, kSaoFoF2), "0.000");
         EXPECT_EQ(Value(d, 1, kSaoM3000), "");
         EXPECT_EQ(Value(d, 2, kSaoM3000), "");
         EXPECT_TRUE(d.loaded);
         EXPECT_EQ(d.newest.time, "01:00");
       }},
      {"foF2 absent but foE present: stored, not loaded",
       SaoRecordText(Record(5, 0, {{testing::kFieldFoE, "2.100"}})),
       [](const SaoDay& d) {
         EXPECT_EQ(Value(d, 5, kSaoFoE), "2.100");
         // Values other than foF2 are stored, but loaded and the newest time depend only on foF2.
         EXPECT_FALSE(d.loaded);
         EXPECT_EQ(d.newest.time, "");
       }},
      {"the record nearest to the hour gives all its values, and only its values",
       SaoRecordText(Record(6, 55, {{kFieldFoF2, "5.000"}, {testing::kFieldFoE, "2.000"}})) +
           SaoRecordText(Record(7, 3, {{kFieldFoF2, "5.500"}})),
       [](const SaoDay& d) {
         // 06:55:04 is 4 min 56 s before 07:00 and 07:03:04 is 3 min 4 s after it, so hour 7 gets
         // the later record's foF2 and no foE from the earlier one. 06:55 is too far from 06:00 to
         // fill hour 6.
         EXPECT_EQ(Value(d, 7, kSaoFoF2), "5.500");
         EXPECT_EQ(Value(d, 7, kSaoFoE), "");
         EXPECT_EQ(Value(d, 6, kSaoFoF2), "");
       }},
      // The records are sounded at second 4 of their minute: 12:14:04 is within 15 minutes of
      // 12:00, 13:15:04 is not of 13:00.
      {"a 12:14 record stands for 12 UT, a 13:15 one for no hour",
       SaoRecordText(Record(12, 14, {{kFieldFoF2, "6.000"}})) +
           SaoRecordText(Record(13, 15, {{kFieldFoF2, "6.500"}})),
       [](const SaoDay& d) {
         EXPECT_EQ(Value(d, 12, kSaoFoF2), "6.000");
         EXPECT_EQ(Value(d, 13, kSaoFoF2), "");
         EXPECT_EQ(Value(d, 14, kSaoFoF2), "");
         EXPECT_EQ(d.newest.time, "12:00");
       }},
      {"23:50 stands for the next day's 00 UT, which is not this file's",
       SaoRecordText(Record(23, 50, {{kFieldFoF2, "3.300"}})),
       [](const SaoDay& d) {
         // 23:50 is nearest to the next day's hour 0, so no slot of this day is filled and loaded
         // stays false.
         EXPECT_EQ(Value(d, 23, kSaoFoF2), "");
         EXPECT_FALSE(d.loaded);
       }},
      {"operator message lines and LF line ends",
       [] {
         SaoRecord record = Record(9, 0, {{kFieldFoF2, "4.400"}});
         record.operatorMessage = true;
         return SaoRecordText(record, "\n");
       }(),
       [](const SaoDay& d) { EXPECT_EQ(Value(d, 9, kSaoFoF2), "4.400"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case is parsed as year 2019, day 280.
    c.check(ZagruzkaDannyhDigizond(c.text, 2019, 280));
  }
}

TEST(ZagruzkaDannyhDigizond, FirstOfJanuaryAndTheDayKey) {
  SaoRecord record = Record(0, 0, {{testing::kFieldFoF2, "3.000"}});
  record.year = 2020;
  record.dayOfYear = 1;
  record.month = 1;
  record.day = 1;
  const SaoDay day = ZagruzkaDannyhDigizond(SaoRecordText(record), 2020, 1);
  EXPECT_EQ(day.date, (CalendarDate{2020, 1, 1}));
  EXPECT_EQ(day.newest.date, "1.1.2020");
  // The records of another day are not this file's.
  EXPECT_THROW(ZagruzkaDannyhDigizond(SaoRecordText(record), 2020, 2), SaoFormatError);
}

TEST(ZagruzkaDannyhDigizond, TextsThatAreNoDayFileAreRefused) {
  const std::string record = SaoRecordText(Record(23, 0, {{testing::kFieldFoF2, "3.000"}}));
  // A fixture record is split into lines so that a text ending just after line A can be built from
  // it.
  const auto lines = SplitLines(record);
  // Preamble lines 0-2, the time stamp on line 3, line A on line 4.
  ASSERT_EQ(lines[3].substr(0, 2), "FF");
  const std::string cutAfterLineA =
      std::string(record.substr(0, record.find(lines[4]))) + std::string(lines[4]) + "\r\n";
  for (const std::string& text :
       {std::string("<html><body>404 Not Found</body></html>\n"), std::string(),
        std::string("FF201928013450000\r\n"), cutAfterLineA}) {
    EXPECT_THROW(ZagruzkaDannyhDigizond(text, 2019, 280), SaoFormatError) << text;
  }
}

TEST(ZagruzkaDannyhDigizond, RecordsCutShortOrOfAnotherDateAreLeftOutAndNamed) {
  SaoRecord other = Record(6, 0, {{testing::kFieldFoF2, "9.000"}});
  other.month = 5;  // day 280 is 7 October, not 1 May
  other.day = 1;
  const std::string complete = SaoRecordText(Record(5, 0, {{testing::kFieldFoF2, "4.000"}}));
  const std::string cut = SaoRecordText(Record(7, 0, {{testing::kFieldFoF2, "5.000"}}));
  // The cut keeps 19 characters from the stamp's "FF", which is the 17-character stamp and its CR
  // LF, so that record ends right after its stamp.
  const std::string text = complete + SaoRecordText(other) + cut.substr(0, cut.find("FF") + 19);
  const SaoDay day = ZagruzkaDannyhDigizond(text, 2019, 280);
  EXPECT_EQ(day.date, (CalendarDate{2019, 10, 7}));
  EXPECT_EQ(Value(day, 5, kSaoFoF2), "4.000");
  EXPECT_EQ(Value(day, 6, kSaoFoF2), "");
  EXPECT_EQ(Value(day, 7, kSaoFoF2), "");
  // Each left-out entry is the record's stamp line plus a tag naming the reason, in file order.
  EXPECT_EQ(day.leftOut, (std::vector<std::string>{"FF201928005010600 (дата не этого дня)",
                                                   "FF201928010070700 (оборвана)"}));
  EXPECT_EQ(day.newest.time, "05:00");
  // Nothing complete of the day: refused, naming what was there.
  try {
    ZagruzkaDannyhDigizond(SaoRecordText(other), 2019, 280);
    ADD_FAILURE() << "taken";
  } catch (const SaoFormatError& error) {
    EXPECT_NE(std::string(error.what()).find("FF201928005010600"), std::string::npos);
  }
}

std::string RealSample(const std::string& name) {
  return testing::ReadSourceFile("tests/data/real/sao/" + name);
}

TEST(ZagruzkaDannyhDigizond, ReadsRealDigisondeRecords) {
  const SaoDay noon = ZagruzkaDannyhDigizond(RealSample("TR169_2020095120000.SAO"), 2020, 95);
  // In the noon sample, all seven hour-12 values are present.
  EXPECT_EQ(noon.date, (CalendarDate{2020, 4, 4}));
  EXPECT_EQ((noon.hours[12]), (std::array<std::string, 7>{"4.275", "3.572", "1.550", "2.560",
                                                          "2.550", "3.129", "2.503"}));

  // Night: the absent values run together ("9999.0009999.000") and are cut by column.
  const SaoDay night = ZagruzkaDannyhDigizond(RealSample("TR169_2020095000000.SAO"), 2020, 95);
  // Column cutting gives foF2 empty in every slot here, so the night file is not loaded.
  EXPECT_EQ((night.hours[0]),
            (std::array<std::string, 7>{"", "", "3.350", "", "4.900", "", "0.410"}));
  EXPECT_FALSE(night.loaded);
}

// Jicamarca sounds at :03, :08 … :58, never on the hour: each hour takes the record nearest to
// it (20:58:04 for 21 UT, before 21:03:04), and the day is not empty.
TEST(ZagruzkaDannyhDigizond, ReadsARealDayFileWithMixedLineEnds) {
  const std::string text = RealSample("JI91J_20240511(132).SAO");
  const SaoDay day = ZagruzkaDannyhDigizond(text, 2024, 132);
  EXPECT_EQ(day.date, (CalendarDate{2024, 5, 11}));
  EXPECT_TRUE(day.loaded);
  EXPECT_EQ(day.newest.time, "23:00");  // 23:58 stands for the next day's 00 UT
  EXPECT_EQ(Value(day, 21, kSaoFoF2), "10.763");
  EXPECT_EQ(Value(day, 21, kSaoFoF1), "");
  EXPECT_EQ(Value(day, 21, kSaoM3000), "2.370");
  EXPECT_EQ(Value(day, 21, kSaoFmin), "1.650");
  EXPECT_EQ(Value(day, 21, kSaoEs), "12.225");
  EXPECT_EQ(Value(day, 21, kSaoFoE), "3.090");
  int hours = 0;
  for (const auto& hour : day.hours) {
    hours += hour[kSaoFoF2].empty() ? 0 : 1;
  }
  EXPECT_EQ(hours, 19);  // the records nearest to 00, 02, 03, 04 and 05 UT lack foF2
}

// Rows for 31 Dec exist beforehand. Writing the 1 Jan day twice must still leave exactly one row
// per table for that day.
TEST(WriteSaoDay, RowsEvenWithoutValuesAndHourZeroIntoTheDayBefore) {
  testing::Sandbox sandbox;
  Database db(sandbox.CreateDatabaseFile());
  const CalendarDate day{2020, 1, 1};
  const CalendarDate eve{2019, 12, 31};
  for (const auto& table : testing::Prague().tables) {
    db.EnsureDayRow(table.name, eve);
  }
  SaoRecord midnight =
      Record(0, 0, {{testing::kFieldFoF2, "3.000"}, {testing::kFieldFoEp, "1.900"}});
  midnight.year = 2020;
  midnight.dayOfYear = 1;
  midnight.month = 1;
  midnight.day = 1;
  const std::string text = SaoRecordText(midnight);
  for (int run = 0; run < 2; ++run) {  // a second parse of the same file changes nothing
    WriteSaoDay(db, testing::Prague(), ZagruzkaDannyhDigizond(text, 2020, 1));
  }
  for (const auto& table : testing::Prague().tables) {
    EXPECT_EQ(testing::DayRowCount(db, table.name, day), 1) << table.name;
  }
  // Hour 0 fills column 0 of 1 Jan and column 24 of 31 Dec, for foEp too; foF1, absent from the
  // record, stays null.
  EXPECT_EQ(testing::DayValue(db, "PragaFoF2day", day, "0"), 3.0);
  EXPECT_EQ(testing::DayValue(db, "PragaFoF2day", eve, "24"), 3.0);
  EXPECT_EQ(testing::DayValue(db, "PragafoEp", eve, "24"), 1.9);
  EXPECT_EQ(testing::DayValue(db, "PragaF0F1day", eve, "24"), std::nullopt);

  SaoRecord empty = Record(6, 0, {});
  // A record with no values still makes the day's rows, shown here for the fmin table on 7 Oct.
  WriteSaoDay(db, testing::Prague(), ZagruzkaDannyhDigizond(SaoRecordText(empty), 2019, 280));
  EXPECT_EQ(testing::DayRowCount(db, "PragaFminday", {2019, 10, 7}), 1);
}

}  // namespace
}  // namespace talver
