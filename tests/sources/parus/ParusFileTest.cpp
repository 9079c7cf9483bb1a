/*
 * Checks ZagruzkaDannyh, which reads one Parus station file's text into a ParusRecord, and
 * WriteParusRecord, which stores a record into a station's day tables. Each reader case starts
 * from the fixture's default ParusFields and edits one thing. It then expects an accepted sounding
 * with given values, a record that is not accepted, or ParusFormatError when the date or hour
 * cannot be read.
 */
#include "sources/parus/ParusFile.h"

#include <gtest/gtest.h>

#include <functional>

#include "db/Database.h"
#include "tests/support/DbAccess.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Sandbox.h"
#include "tests/support/Stations.h"

namespace talver {
namespace {

using testing::ParusFields;
using Values = std::array<std::string, 5>;

// Sounding and NoSounding both return a record and differ only in its accepted flag;
// NotAStationFile throws.
enum class Read { Sounding, NoSounding, NotAStationFile };

struct ParserCase {
  const char* name;
  std::function<void(ParusFields&)> edit;
  Read read;
  Values values;  // foF2, M(3000)F2, foF1, Es, foE
};

TEST(ZagruzkaDannyh, ReadsTheFixedLinesAndColumns) {
  // The defaults give foF2 04.35, M(3000)F2 02.87, no foF1, Es 03.20 and foE 02.51, on 7 Oct 2019
  // at hour 5.
  const ParserCase cases[] = {
      {"all values",
       [](ParusFields& f) { f.foF1 = "03.90"; },
       Read::Sounding,
       {"04.35", "02.87", "03.90", "03.20", "02.51"}},
      {"N/A and NO fields are absent",
       [](ParusFields& f) {
         // N/A or NO in a field other than foF2 only blanks that value. In foF2, the same marks
         // make the whole file read as no sounding, while a blank foF2 is still accepted.
         f.m3000 = "N/A";
         f.es = "NO";
       },
       Read::Sounding,
       {"04.35", "", "", "", "02.51"}},
      {"foF2 N/A: no sounding", [](ParusFields& f) { f.foF2 = "N/A"; }, Read::NoSounding, {}},
      {"foF2 NO: no sounding", [](ParusFields& f) { f.foF2 = "NO"; }, Read::NoSounding, {}},
      {"blank foF2 still counts",
       [](ParusFields& f) { f.foF2 = ""; },
       Read::Sounding,
       {"", "02.87", "", "03.20", "02.51"}},
      {"NO PROFILE FOUND: no foE",
       [](ParusFields& f) { f.profile = "  NO PROFILE FOUND"; },
       Read::Sounding,
       {"04.35", "02.87", "", "03.20", ""}},
      {"NO DATA FOR AIP: no foE",
       [](ParusFields& f) { f.profile = "NO DATA FOR AIP"; },
       Read::Sounding,
       {"04.35", "02.87", "", "03.20", ""}},
      {"blank profile columns: no foE",
       [](ParusFields& f) { f.profile = "AIP"; },
       Read::Sounding,
       {"04.35", "02.87", "", "03.20", ""}},
      {"LF line ends",
       [](ParusFields& f) { f.lineEnd = "\n"; },
       Read::Sounding,
       {"04.35", "02.87", "", "03.20", "02.51"}},
      {"11 lines are too few", [](ParusFields& f) { f.lines = 11; }, Read::NoSounding, {}},
      {"12 lines without profile suffice",
       [](ParusFields& f) {
         // 11 lines are never enough. 12 lines are enough only without a profile; with a profile,
         // even 16 lines read as no sounding.
         f.lines = 12;
         // foE comes from the profile part: "NO PROFILE FOUND", "NO DATA FOR AIP" or blank profile
         // columns leave it empty but keep the sounding.
         f.profile = "NO PROFILE FOUND";
       },
       Read::Sounding,
       {"04.35", "02.87", "", "03.20", ""}},
      {"a profile needs line 16", [](ParusFields& f) { f.lines = 16; }, Read::NoSounding, {}},
      {"an unreadable year", [](ParusFields& f) { f.year = "?"; }, Read::NotAStationFile, {}},
      {"month 13", [](ParusFields& f) { f.month = "13"; }, Read::NotAStationFile, {}},
      {"hour 24", [](ParusFields& f) { f.hour = "24"; }, Read::NotAStationFile, {}},
  };
  for (const auto& c : cases) {
    ParusFields fields;
    c.edit(fields);
    const std::string text = testing::ParusFileText(fields);
    // For throwing cases only the exception is checked, since no record comes back.
    if (c.read == Read::NotAStationFile) {
      EXPECT_THROW(ZagruzkaDannyh(text), ParusFormatError) << c.name;
      continue;
    }
    const ParusRecord record = ZagruzkaDannyh(text);
    EXPECT_EQ(record.accepted, c.read == Read::Sounding) << c.name;
    // Values, date and hour are compared only for accepted records.
    if (record.accepted) {
      EXPECT_EQ(record.values, c.values) << c.name;
      EXPECT_EQ(record.date, (CalendarDate{2019, 10, 7})) << c.name;
      EXPECT_EQ(record.hour, 5) << c.name;
    }
  }
}

// Month "09" and hour "00" must read as the numbers 9 and 0. The newest date text is expected as
// "07.9.2019" and the time as "00:00".
TEST(ZagruzkaDannyh, DateAndHourLoseTheirLeadingZeros) {
  ParusFields fields;
  fields.month = "09";
  fields.hour = "00";
  const ParusRecord midnight = ZagruzkaDannyh(testing::ParusFileText(fields));
  EXPECT_EQ(midnight.date, (CalendarDate{2019, 9, 7}));
  EXPECT_EQ(midnight.hour, 0);
  EXPECT_EQ(midnight.newest.date, "07.9.2019");
  EXPECT_EQ(midnight.newest.time, "00:00");

  fields.hour = "09";
  EXPECT_EQ(ZagruzkaDannyh(testing::ParusFileText(fields)).hour, 9);
}

TEST(ZagruzkaDannyh, BodiesThatAreNoStationFileAreRefused) {
  // An empty body, an HTML page, binary bytes, or just one of the time or date lines must each
  // throw rather than return a record that is not accepted.
  for (const char* body :
       {"", "<html><body>Not yet available</body></html>\n", "\x01\x02junk\xff\n\n",
        "Moscow - TIME (UT): 05:00\n", "Moscow - DATE: 2019 10 07\n"}) {
    EXPECT_THROW(ZagruzkaDannyh(body), ParusFormatError) << body;
  }
}

TEST(WriteParusRecord, HourZeroAlsoFillsColumn24OfTheDayBefore) {
  testing::Sandbox sandbox;
  Database db(sandbox.CreateDatabaseFile());
  const CalendarDate day{2019, 10, 7};
  const CalendarDate before{2019, 10, 6};
  db.InsertFile(testing::Rome(), before);
  db.InsertFile(testing::Rome(), day);
  ParusFields fields;
  fields.hour = "00";
  const ParusRecord record = ZagruzkaDannyh(testing::ParusFileText(fields));
  // Passing 6 Oct as the day before lets an hour-0 record fill column 24 of that day's row. A foF1
  // absent from the file leaves both cells null.
  WriteParusRecord(db, testing::Rome(), record, before);

  EXPECT_EQ(testing::DayValue(db, "ItaliyafoF2", day, "0"), 4.35);
  EXPECT_EQ(testing::DayValue(db, "ItaliyafoF2", before, "24"), 4.35);
  EXPECT_EQ(testing::DayValue(db, "ItaliyaM3000", before, "24"), 2.87);
  EXPECT_EQ(testing::DayValue(db, "ItaliyafoE", day, "0"), 2.51);
  EXPECT_EQ(testing::DayValue(db, "ItaliyafoF1", day, "0"), std::nullopt);
  EXPECT_EQ(testing::DayValue(db, "ItaliyafoF1", before, "24"), std::nullopt);
}

}  // namespace
}  // namespace talver
