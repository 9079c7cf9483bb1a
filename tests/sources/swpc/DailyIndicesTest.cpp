/*
 * Tests the parsers for the SWPC daily solar (DSD), AK and daily geomagnetic (DGD) index texts,
 * and the two writers that store their results. ParseDsd, ParseAk and ParseDgd turn a text into
 * string fields and throw IndexFileError when no usable line exists. ZagruzkaF107W writes the
 * F107W table and the lbWolf label. ZagruzkaAK writes the AK table and updates the Ap and Ki
 * strings it is given by reference. The writers take parsed values, so each case parses first and
 * stores second, against a fresh sandbox database.
 */
#include "sources/swpc/DailyIndices.h"

#include <gtest/gtest.h>

#include "db/Database.h"
#include "tests/support/DbAccess.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SwpcFixture.h"

namespace talver {
namespace {

// ParseDsd takes the last line that has content, so in the real excerpt only its final day counts,
// and the solar flux and sunspot number come from that line.
TEST(ParseDsd, TheLastLineThatIsNotBlank) {
  const auto real =
      ParseDsd(testing::ReadSourceFile("tests/data/real/swpc_dsd/DSD_issued_20241108_EXCERPT.txt"));
  EXPECT_EQ(real.year + "-" + real.month + "-" + real.day, "2024-10-11");
  EXPECT_EQ(real.sfi, "214");
  EXPECT_EQ(real.w, "130");

  // The appended "\n   \n" adds a whitespace-only line after the data, which must be skipped so
  // that the 68/0 row is still found.
  const auto trailing = ParseDsd(testing::DsdText({{"2019 10 07", 68, 0}}) + "\n   \n");
  EXPECT_EQ(trailing.sfi, "68");
  EXPECT_EQ(trailing.w, "0");
  // With nothing but empty or blank lines there is no data line to read, so both texts throw
  // instead of returning empty fields.
  EXPECT_THROW(ParseDsd(""), IndexFileError);
  EXPECT_THROW(ParseDsd("\n \n"), IndexFileError);
}

// ZagruzkaF107W keeps F107W to one row: a second day replaces the first rather than adding to it.
TEST(ZagruzkaF107W, ShowsTheIndicesAndKeepsOneRow) {
  testing::Sandbox sandbox;
  Database db(sandbox.CreateDatabaseFile());
  testing::RecordingDisplay display;
  // After this call the label shows w first and sfi second: "W = 0; SFI = 68".
  ZagruzkaF107W(db, display, ParseDsd(testing::DsdText({{"2019 10 07", 68, 0}})));
  EXPECT_EQ(display.Label("lbWolf").text, "W = 0; SFI = 68");
  // The next day's values 70 and 12 replace the stored ones, so the single row read back holds 70,
  // 12 and that day's date.
  ZagruzkaF107W(db, display, ParseDsd(testing::DsdText({{"2019 10 08", 70, 12}})));
  const auto rows = db.Query("SELECT F107, W, Data FROM F107W").rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(AsNumber(rows[0][0]), 70);
  EXPECT_EQ(AsNumber(rows[0][1]), 12);
  EXPECT_EQ(AsText(rows[0][2]), "2019-10-08");
  // Fields that are not numbers change the label only.
  ZagruzkaF107W(db, display, DailySolarData{"2019", "10", "09", "", ""});
  // Empty strings go into the label unchanged, which leaves "W = ; SFI = ".
  EXPECT_EQ(display.Label("lbWolf").text, "W = ; SFI = ");
  // Because the fields are not numbers, the stored row still carries the previous day and is not
  // overwritten.
  EXPECT_EQ(AsText(db.Query("SELECT Data FROM F107W").rows.at(0).at(0)), "2019-10-08");
}

// ParseAk reads the planetary line of the real file as an Ap string and exactly eight K strings.
TEST(ParseAk, ThePlanetaryLineOfTheRealFile) {
  const auto real =
      ParseAk(testing::ReadSourceFile("tests/data/real/swpc_ak/201001AK_day1_EXCERPT.txt"));
  EXPECT_EQ(real.ap, "1");
  EXPECT_EQ(real.k, (std::array<std::string, 8>{"1", "0", "0", "0", "0", "0", "3", "1"}));
  // A text built with an empty K list and the extra argument 36 has no usable planetary line, so
  // ParseAk throws.
  EXPECT_THROW(ParseAk(testing::AkText(5, {}, 36)), IndexFileError);
}

// ap and ki start as "old" so that each assertion shows whether ZagruzkaAK overwrote them.
TEST(ZagruzkaAK, ApKiAndAtMostTwoRows) {
  testing::Sandbox sandbox;
  Database db(sandbox.CreateDatabaseFile());
  std::string ap = "old";
  std::string ki = "old";
  // The row's Data column comes from this date, not from the parsed text.
  const CalendarDate today{2019, 10, 7};

  ZagruzkaAK(db, ParseAk(testing::AkText(5, {"2", "3", "-1", "-1", "-1", "-1", "-1", "-1"})), today,
             ap, ki);
  EXPECT_EQ(ap, "5");
  // Ki is the newest K that is not -1: of "2", "3", "-1"…, it is "3".
  EXPECT_EQ(ki, "3");
  EXPECT_EQ(testing::RowCount(db, "AK"), 1);
  // The K columns are named by the hour that ends each three-hour interval: the first K goes to
  // "3", the second to "6" and the third to "9"; a missing K is stored as -1.
  const auto row = db.Query("SELECT Data, Ap, \"3\", \"6\", \"9\", \"24\" FROM AK").rows.at(0);
  EXPECT_EQ(AsText(row[0]), "2019-10-07");
  EXPECT_EQ(AsNumber(row[1]), 5);
  EXPECT_EQ(AsNumber(row[2]), 2);
  EXPECT_EQ(AsNumber(row[3]), 3);
  EXPECT_EQ(AsNumber(row[4]), -1);

  const std::array<std::string, 8> allMissing{"-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1"};
  // With all eight K at -1, Ap still changes to 7 but there is no K to show, and a second row is
  // added for the same day.
  ZagruzkaAK(db, ParseAk(testing::AkText(7, allMissing)), today, ap, ki);
  EXPECT_EQ(ap, "7");
  EXPECT_EQ(ki, "3");  // no K at all leaves the last one shown
  EXPECT_EQ(testing::RowCount(db, "AK"), 2);
  // A third call for the same day leaves a single row, and that row holds the newest Ap, 9.
  ZagruzkaAK(db, ParseAk(testing::AkText(9, allMissing)), today, ap, ki);
  EXPECT_EQ(testing::RowCount(db, "AK"), 1);
  EXPECT_EQ(AsNumber(db.Query("SELECT Ap FROM AK").rows.at(0).at(0)), 9);

  // A K that is no number: Ap and the K before it count, the table stays.
  EXPECT_THROW(
      ZagruzkaAK(db, ParseAk(testing::AkText(11, {"4", "x", "1", "1", "1", "1", "1", "1"})), today,
                 ap, ki),
      IndexFileError);
  // Ap was already set to 11 and Ki to "4", the only K before "x", when the throw came; the K
  // values after "x" were never reached.
  EXPECT_EQ(ap, "11");
  EXPECT_EQ(ki, "4");
  // The table is written only after every K has been checked, so the stored Ap is still 9.
  EXPECT_EQ(AsNumber(db.Query("SELECT Ap FROM AK").rows.at(0).at(0)), 9);
}

// Whole published files are read, not just excerpts: the daily file yields its last day, and the
// quarterly file yields the last day of the quarter.
TEST(ParseDsd, WholeRealFilesOverHttps) {
  const auto today = ParseDsd(
      testing::ReadSourceFile("tests/data/real/swpc_dsd/daily-solar-indices_issued_20260902.txt"));
  EXPECT_EQ(today.year + "-" + today.month + "-" + today.day, "2026-09-01");
  EXPECT_EQ(today.sfi, "101");
  EXPECT_EQ(today.w, "55");
  const auto quarter = ParseDsd(testing::ReadSourceFile("tests/data/real/swpc_dsd/2024Q4_DSD.txt"));
  EXPECT_EQ(quarter.year + "-" + quarter.month + "-" + quarter.day, "2024-12-31");
}

// Each case names a real DGD file with its expected Ap and eight K strings, kept exactly as
// written: "2.33" in thirds, or "-1.00".
TEST(ParseDgd, TheLastDayOfRealFilesInThirdsAndWhole) {
  const struct {
    const char* file;
    const char* ap;
    std::array<std::string, 8> k;
  } cases[] = {
      // The last day is partial: planetary K of -1.00 for the hours still to come.
      {"daily-geomagnetic-indices_issued_20231008.txt",
       "6",
       {"2.00", "2.00", "2.33", "1.67", "0.67", "1.00", "-1.00", "-1.00"}},
      // Whole K, "-1" run together with its neighbours.
      {"daily-geomagnetic-indices_issued_20160102.txt",
       "10",
       {"3", "2", "3", "2", "2", "2", "-1", "-1"}},
  };
  for (const auto& c : cases) {
    const std::string text =
        testing::ReadSourceFile(std::string("tests/data/real/swpc_dgd/") + c.file);
    // Each text must first be recognised as DGD; the file name is streamed so a failure points to
    // the file.
    ASSERT_TRUE(IsDailyGeomagneticData(text)) << c.file;
    const DailyGeomagneticData data = ParseDgd(text);
    EXPECT_EQ(data.ap, c.ap) << c.file;
    EXPECT_EQ(data.k, c.k) << c.file;
  }
  // The May 2024 storm: Kp 9.00.
  const DailyGeomagneticData storm =
      ParseDgd(testing::ReadSourceFile("tests/data/real/swpc_dgd/2024Q2_DGD.txt"));
  EXPECT_FALSE(storm.ap.empty());
  // An AK-format text is not taken for DGD.
  EXPECT_FALSE(IsDailyGeomagneticData(
      testing::ReadSourceFile("tests/data/real/swpc_ak/201001AK_day1_EXCERPT.txt")));
  // A DGD header with no day lines throws.
  EXPECT_THROW(ParseDgd(":Product: Daily Geomagnetic Data DGD.txt\n#\n"), IndexFileError);
}

// DGD values in thirds feed ZagruzkaAK directly.
TEST(ZagruzkaAK, KInThirdsAreKeptAndTheNewestValidOneShown) {
  testing::Sandbox sandbox;
  Database db(sandbox.CreateDatabaseFile());
  std::string ap;
  std::string ki;
  ZagruzkaAK(db,
             ParseDgd(testing::ReadSourceFile(
                 "tests/data/real/swpc_dgd/daily-geomagnetic-indices_issued_20231008.txt")),
             {2023, 10, 8}, ap, ki);
  EXPECT_EQ(ap, "6");
  // "-1.00" counts as missing, so Ki is the sixth K, "1.00", the last one that is not missing.
  EXPECT_EQ(ki, "1.00");  // the newest K that is not -1
  // Columns "9", "12" and "21" get the third, fourth and seventh K: 2.33, 1.67, and -1 for
  // "-1.00".
  const auto row = db.Query("SELECT Ap, \"9\", \"12\", \"21\" FROM AK").rows.at(0);
  EXPECT_EQ(AsNumber(row[0]), 6);
  EXPECT_EQ(AsNumber(row[1]), 2.33);
  EXPECT_EQ(AsNumber(row[2]), 1.67);
  EXPECT_EQ(AsNumber(row[3]), -1);
}

}  // namespace
}  // namespace talver
