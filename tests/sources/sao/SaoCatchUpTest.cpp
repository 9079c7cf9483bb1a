/*
 * Runs the Prague SAO source against a local HTTP server that serves one file per day, named by
 * SaoFileName. It checks which paths the walk requests, what it stores and what it journals. A
 * file that does not read as SAO is journaled as refused with a reason, and the walk goes on to
 * the next day instead of stopping.
 */
#include "sources/sao/SaoKind.h"

#include <gtest/gtest.h>

#include "db/Database.h"
#include "tests/support/AcquisitionTest.h"
#include "tests/support/DbAccess.h"
#include "tests/support/SaoFixture.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Stations.h"

namespace talver {
namespace {

class SaoWalkWithServer : public testing::AcquisitionTest {
 protected:
  // The clock is set to 7 Oct 2019 (day 280) at 10:20, and the URL is stored under the key
  // "Praga".
  SaoWalkWithServer() : AcquisitionTest(DateTime{{2019, 10, 7}, 10, 20, 0, 0}) {
    settings_.Write("URL", "Praga", server_.Url("/OneDaySecure/"));
  }
  // Writes a one-record day file with only foF2 set. The month and day come from the day of year,
  // so the file's date matches the name the walk requests.
  void Publish(int dayOfYear, int hour, const std::string& foF2) {
    testing::SaoRecord record;
    record.dayOfYear = dayOfYear;
    const CalendarDate date = CalendarDate::FromDayOfYear(2019, dayOfYear);
    record.month = date.month;
    record.day = date.day;
    record.hour = hour;
    record.fields[testing::kFieldFoF2] = foF2;
    sandbox_.Write("www/OneDaySecure/" + SaoFileName(testing::Prague(), date),
                   testing::SaoRecordText(record));
  }

  testing::HttpServer server_{sandbox_ / "www"};
};

TEST_F(SaoWalkWithServer, AFileThatIsNotSaoIsRefusedAndTheWalkGoesOn) {
  // The stored day 277 is requested again first. Day 278 is an HTML page and is refused, so 5 Oct
  // gets no row. Days 279 and 280 store hour 9 of 6 Oct and hour 8 of 7 Oct.
  settings_.Write("FILE", "FileNamePraga", "PQ052_2019277.SAO");
  Publish(277, 5, "4.100");
  sandbox_.Write("www/OneDaySecure/PQ052_2019278.SAO", "<html><body>Server busy</body></html>");
  Publish(279, 9, "4.300");
  Publish(280, 8, "4.400");
  const std::string base = server_.Url("/OneDaySecure/");
  RunSource("Prague");

  EXPECT_EQ(server_.RequestedPaths(),
            (std::vector<std::string>{
                "/OneDaySecure/PQ052_2019277.SAO", "/OneDaySecure/PQ052_2019278.SAO",
                "/OneDaySecure/PQ052_2019279.SAO", "/OneDaySecure/PQ052_2019280.SAO"}));
  EXPECT_EQ(testing::DayValue(db_, "PragaFoF2day", {2019, 10, 6}, "9"), 4.3);
  EXPECT_EQ(testing::DayValue(db_, "PragaFoF2day", {2019, 10, 7}, "8"), 4.4);
  EXPECT_EQ(testing::DayRowCount(db_, "PragaFoF2day", {2019, 10, 5}), 0);
  EXPECT_EQ(settings_.Read("FILE", "FileNamePraga"), "PQ052_2019280.SAO");
  const auto& records = journal_.Records();
  ASSERT_EQ(records.size(), 4u);
  // rfind from position 0 checks only the prefix, because the reason text comes from the parser.
  EXPECT_EQ(records[1].text.rfind(" Файл " + base + "PQ052_2019278.SAO не принят. Причина: ", 0),
            0u)
      << records[1].text;
  EXPECT_EQ(records[2].text, " Файл " + base + "PQ052_2019279.SAO принят.");
  const auto freshness =
      db_.Query("SELECT DataLastPraga, TimeLastPraga FROM NameFileLast").rows.at(0);
  // Freshness comes from the last file taken (day 280, hour 8), with day and month written without
  // leading zeros.
  EXPECT_EQ(AsText(freshness[0]), "7.10.2019");
  EXPECT_EQ(AsText(freshness[1]), "08:00");
  EXPECT_EQ(display_.Statuses().front(), "Загрузка данных...");
  EXPECT_TRUE(StatusShown("Загрузка PQ052_2019279.SAO"));
}

TEST_F(SaoWalkWithServer, ARejectedLastFileLeavesTheStoredNameWhereItWas) {
  // The only file requested is the stored one, and it does not read: one refused event with a
  // reason, and DataFilePraga stays empty.
  settings_.Write("FILE", "FileNamePraga", "PQ052_2019280.SAO");
  sandbox_.Write("www/OneDaySecure/PQ052_2019280.SAO", "not a day file");
  RunSource("Prague");
  EXPECT_EQ(server_.RequestedPaths(), std::vector<std::string>{"/OneDaySecure/PQ052_2019280.SAO"});
  EXPECT_EQ(settings_.Read("FILE", "DataFilePraga"), "");
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].kind, OutcomeKind::Refused);
  EXPECT_FALSE(Events()[0].reason.empty());
}

}  // namespace
}  // namespace talver
