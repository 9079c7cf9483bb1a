// talver --once with the default sources as they publish today, pointed at local servers: the
// world stations from a replica of the GIRO database's FastChar service over HTTPS, the daily
// indices over HTTPS, and no FTP server at all.
#include <gtest/gtest.h>

#include "common/Files.h"
#include "common/Text.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "services/Settings.h"
#include "tests/support/DbAccess.h"
#include "tests/support/Postgres.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/SwpcFixture.h"

namespace talver {
namespace {

std::string Sounding(const std::string& time, int cs, const std::string& values) {
  return "[\"" + time + "\", " + std::to_string(cs) + ", {" + values + "}]";
}

// Soundings every 7.5 minutes from 09:30 to 10:22:30 of 7 October 2019, a little off the clock.
std::string Day(const std::string& foF2At10) {
  return "[" + Sounding("2019-10-07T09:30:00.000Z", 90, "\"foF2\": \"5.100\"") + ", " +
         Sounding("2019-10-07T09:51:00.000Z", 90, "\"foF2\": \"5.200\", \"M(D)\": \"3.10\"") +
         ", " +
         Sounding("2019-10-07T10:07:38.000Z", 90,
                  "\"foF2\": \"" + foF2At10 + "\", \"foE\": \"2.15\", \"M(D)\": \"3.20\"") +
         ", " + Sounding("2019-10-07T10:22:30.000Z", 90, "\"foF2\": \"5.900\"") + "]";
}

class Giro : public ::testing::Test {
 protected:
  Giro() {
    std::filesystem::create_directories(data_);
    sandbox_.Write("www/text/daily-solar-indices.txt",
                   testing::ReadSourceFile(
                       "tests/data/real/swpc_dsd/daily-solar-indices_issued_20260902.txt"));
    sandbox_.Write("www/text/daily-geomagnetic-indices.txt",
                   testing::ReadSourceFile(
                       "tests/data/real/swpc_dgd/daily-geomagnetic-indices_issued_20231008.txt"));
    sandbox_.Write("www/text/storm-corrections-yesterday.txt", testing::StormText({{23, "6"}}));
    sandbox_.Write("www/text/storm-corrections-today.txt", testing::StormText({{9, "10"}}));
  }

  // Settings as a user who installed talver today has them, but for the addresses.
  void Configure(const std::string& extra = "") {
    const std::string base = https_.Url("");
    sandbox_.Write(
        "data/talver.INI",
        "[INET]\nOnline=1\nCAFile=" + certificate_.certificate.string() +
            "\n[URL]\nMoscow=" + base + "/none/\nNovosibirsk=" + base + "/none/\nRim=" + base +
            "/none/\nPraga=" + base + "/none/\nSwpcText=" + base + "/text/\nDSD=" + base +
            "/text/daily-solar-indices.txt\nAK=" + base +
            "/text/daily-geomagnetic-indices.txt\nGiro=" + base +
            "/fastchar/getbest\n[FTP]\nHost=127.0.0.1\nPort=" + std::to_string(notFtp_.Port()) +
            "\n[FILE]\nFileName=19280K00.txt\nFileNameNovosibirsk=19280K00.txt\n"
            "FileNameRim=19280K00.txt\nFileNamePraga=PQ052_2019280.SAO\n" +
            extra);
  }

  void Publish(const std::string& json) { sandbox_.Write("www/fastchar.json", json); }

  std::vector<std::string> GiroRequests() const {
    std::vector<std::string> requests;
    for (const auto& path : https_.RequestedPaths()) {
      if (path.rfind("/fastchar/getbest", 0) == 0) {
        requests.push_back(path);
      }
    }
    return requests;
  }

  std::vector<std::string> Journal() const { return testing::JournalLines(data_); }
  bool Journaled(const std::string& text) const {
    const auto lines = Journal();
    return std::find(lines.begin(), lines.end(), " -> " + text) != lines.end() ||
           std::find(lines.begin(), lines.end(), " ->" + text) != lines.end();
  }

  testing::Sandbox sandbox_;
  std::filesystem::path data_ = sandbox_ / "data";
  testing::TestCertificate certificate_ = testing::MakeTestCertificate(sandbox_.Path());
  testing::HttpServer https_{sandbox_ / "www", certificate_.certificate, certificate_.key};
  // Where the FTP server would be: a server that counts whoever connects.
  testing::HttpServer notFtp_{sandbox_ / "nothing"};
};

TEST_F(Giro, TheDefaultsFillEveryWorldStationAndTheIndicesWithoutFtp) {
  CreateDatabase(data_ / "dbPrognoz.sqlite");
  std::string json = "{";
  for (const Station* station : WorldListOrder()) {
    json += (json.size() > 1 ? ", " : "") + std::string("\"") + station->ursiCode +
            "\": {\"soundings\": " + Day("5.500") + "}";
  }
  Publish(json + "}");
  Configure();
  const auto run = testing::RunOnce(data_, "2019-10-07 10:25:00");
  ASSERT_EQ(run.exitCode, 0) << run.output;

  EXPECT_EQ(notFtp_.Connections(), 0);
  EXPECT_EQ(GiroRequests().size(), 18u);
  Database db(data_ / "dbPrognoz.sqlite");
  for (const Station* station : WorldListOrder()) {
    const std::string& name = station->key;
    // 10 UT from the 10:07:38 sounding, 09:51 being further; 09:30 stands for no hour.
    EXPECT_EQ(testing::DayValue(db, name + "FoF2", {2019, 10, 7}, "1000"), 5.5) << name;
    EXPECT_EQ(testing::DayValue(db, name + "foE", {2019, 10, 7}, "1000"), 2.15) << name;
    EXPECT_EQ(testing::DayValue(db, name + "M3000", {2019, 10, 7}, "1000"), 3.2) << name;
    EXPECT_EQ(testing::DayValue(db, name + "FoF1", {2019, 10, 7}, "1000"), std::nullopt) << name;
    EXPECT_EQ(testing::DayValue(db, name + "FoF2", {2019, 10, 7}, "0900"), std::nullopt) << name;
    const auto freshness =
        db.Query("SELECT DataLast" + name + ", TimeLast" + name + " FROM NameFileLast").rows.at(0);
    EXPECT_EQ(AsText(freshness[0]), "07.10.2019") << name;
    EXPECT_EQ(AsText(freshness[1]), "10:00") << name;
  }
  EXPECT_TRUE(
      Journaled(" Данные станции Warsaw (MZ152) приняты. Часов: 1, с 10:00 07.10.2019 по "
                "10:00 07.10.2019."));
  // The daily indices over HTTPS: F10.7 and the sunspot number, Ap and K in thirds.
  EXPECT_EQ(AsNumber(db.Query("SELECT F107 FROM F107W").rows.at(0).at(0)), 101);
  const auto ak = db.Query("SELECT Ap, \"3\", \"9\" FROM AK").rows.at(0);
  EXPECT_EQ(AsNumber(ak[0]), 6);
  EXPECT_EQ(AsNumber(ak[2]), 2.33);
  EXPECT_NE(run.output.find("Ар=6; Ki=1.00"), std::string::npos) << run.output;

  const auto status = testing::RunTalverOutput({"--status", "--json", "--data-dir", data_.string()},
                                               "2019-10-07 10:25:00");
  EXPECT_NE(status.output.find("\"hours\": 1"), std::string::npos) << status.output;
}

// FastChar's answers, one station each: the hour choice, the confidence filter, each STATUS
// line, a web page and a 429; then the next cycle asks from the newest stored hour.
TEST_F(Giro, EachAnswerOfTheServiceEndsAsItShould) {
  CreateDatabase(data_ / "dbPrognoz.sqlite");
  Publish(std::string("{") +
          // CS on both sides of 50, manual and unknown scaling; missing values.
          "\"MZ152\": {\"soundings\": [" +
          Sounding("2019-10-07T08:01:00.000Z", 40, "\"foF2\": \"4.100\"") + ", " +
          Sounding("2019-10-07T08:06:00.000Z", 50, "\"foF2\": \"4.200\"") + ", " +
          Sounding("2019-10-07T09:02:00.000Z", 999, "\"foF2\": \"4.300\", \"foF1\": \"3.1\"") +
          ", " + Sounding("2019-10-07T10:00:10.000Z", -1, "\"foE\": \"2.2\"") + "]}, " +
          // A warning is journaled and the reply still read.
          "\"AT138\": {\"warnings\": [\"Unknown characteristic name: foEs\"], \"soundings\": " +
          Day("6.000") + "}, " + "\"BC840\": {\"soundings\": []}, " +  // no measurement data
          "\"EB040\": {\"error\": \"Unknown station\"}, " + "\"LV12P\": {\"html\": true}, " +
          "\"JI91J\": {\"http\": 429}, " +  // and no GIRO request after it
          "\"CB53N\": {\"soundings\": " + Day("7.000") + "}}");
  Configure("[BDIONO]\nIstDan=5\n[INET]\nConnections=1\n");
  const auto run = testing::RunOnce(data_, "2019-10-07 10:25:00");
  ASSERT_EQ(run.exitCode, 0) << run.output;

  Database db(data_ / "dbPrognoz.sqlite");
  EXPECT_EQ(testing::DayValue(db, "WarsawFoF2", {2019, 10, 7}, "0800"), 4.2);
  EXPECT_EQ(testing::DayValue(db, "WarsawFoF2", {2019, 10, 7}, "0900"), 4.3);
  EXPECT_EQ(testing::DayValue(db, "WarsawFoF1", {2019, 10, 7}, "0900"), 3.1);
  EXPECT_EQ(testing::DayValue(db, "WarsawfoE", {2019, 10, 7}, "1000"), 2.2);
  EXPECT_EQ(testing::DayValue(db, "WarsawFoF2", {2019, 10, 7}, "1000"), std::nullopt);
  EXPECT_EQ(testing::DayValue(db, "AthensFoF2", {2019, 10, 7}, "1000"), 6.0);
  EXPECT_TRUE(Journaled(
      " Данные станции Athens (AT138): STATUS: WARNING (Unknown characteristic name: foEs)"));
  EXPECT_FALSE(Journaled(" Данные станции Boulder (BC840) не приняты."));
  EXPECT_TRUE(
      Journaled(" Данные станции Roquetes (EB040) не приняты. Причина: служба ответила: "
                "STATUS: ERROR (Unknown station)"));
  EXPECT_TRUE(
      Journaled(" Данные станции Louisvale (LV12P) не приняты. Причина: вместо таблицы "
                "пришла страница HTML"));
  EXPECT_TRUE(Journaled(
      " Данные станции Jicamarca (JI91J) не приняты. Причина: сервер просит реже (HTTP 429)"));
  // The 429 came with Jicamarca, the sixth: Canberra and the rest were not asked.
  EXPECT_EQ(GiroRequests().size(), 6u);
  EXPECT_EQ(testing::DayValue(db, "CanberraFoF2", {2019, 10, 7}, "1000"), std::nullopt);

  const auto status =
      testing::RunTalverOutput({"--status", "--data-dir", data_.string()}, "2019-10-07 10:25:00");
  for (const char* outcome :
       {"принято часов: 3", "не опубликован BC840", "не принят EB040", "сервер просит реже"}) {
    EXPECT_NE(status.output.find(outcome), std::string::npos) << outcome << "\n" << status.output;
  }

  // The next cycle: Warsaw from 15 minutes before its newest stored hour, 10 UT.
  const auto next = testing::RunOnce(data_, "2019-10-07 11:25:00");
  ASSERT_EQ(next.exitCode, 0) << next.output;
  const auto requests = GiroRequests();
  ASSERT_GE(requests.size(), 7u);
  EXPECT_NE(requests[6].find("ursiCode=MZ152"), std::string::npos) << requests[6];
  EXPECT_NE(requests[6].find("fromDate=2019%2F10%2F07%2009%3A45%3A00"), std::string::npos)
      << requests[6];
  EXPECT_NE(requests[6].find("toDate=2019%2F10%2F07%2011%3A25"), std::string::npos) << requests[6];
}

// A station a user adds: its tables by --upgrade-database, then its hours, its row in --status,
// its place in the source list and its assessment; on SQLite and on PostgreSQL.
class GiroAddedStation : public Giro, public ::testing::WithParamInterface<bool> {};

TEST_P(GiroAddedStation, FromUpgradeToStatus) {
  std::unique_ptr<testing::PostgresCluster> cluster;
  std::string database = (data_ / "dbPrognoz.sqlite").string();
  if (GetParam()) {
    cluster = std::make_unique<testing::PostgresCluster>();
    database = cluster->NewDatabase();
  }
  CreateDatabase(database);
  Publish(std::string("{\"WP937\": {\"soundings\": ") + Day("8.250") + "}}");
  Configure(
      "[GIRO]\nStations=WP937:Wallops bad:entry XX123:Warsaw\n[BDIONO]\nIstDan=25\n"
      "Database=" +
      database + "\n[URL]\nLists=ftp://127.0.0.1:1/pub/lists/iono_day/\n");

  // Before its tables exist, the station is named and passed over.
  const auto before = testing::RunOnce(data_, "2019-10-07 10:25:00");
  ASSERT_EQ(before.exitCode, 0) << before.output;
  EXPECT_TRUE(GiroRequests().empty());
  const auto journal = Journal();
  EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const std::string& line) {
    return line.find("Станция Wallops (GIRO WP937) пропущена: в базе нет WallopsFoF2") !=
           std::string::npos;
  }));
  EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const std::string& line) {
    return line.find("[GIRO] Stations: XX123:Warsaw: ") != std::string::npos;
  }));
  EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const std::string& line) {
    return line.find("[GIRO] Stations: bad:entry: ") != std::string::npos;
  }));

  const auto upgrade =
      testing::RunTalver({"--upgrade-database", database, "--data-dir", data_.string()});
  ASSERT_EQ(upgrade.exitCode, 0) << upgrade.output;
  EXPECT_NE(upgrade.output.find("WallopsFoF2"), std::string::npos) << upgrade.output;
  EXPECT_NE(upgrade.output.find("NameFileLast.DataLastWallops"), std::string::npos);

  const auto run = testing::RunOnce(data_, "2019-10-07 10:25:00");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(GiroRequests().size(), 1u);  // the world lists come from their (absent) FTP server
  // The selected source, index 25, is the added station: its freshness and state are shown.
  EXPECT_NE(run.output.find("\nДанные актуальны на 10:00 07.10.2019\n"), std::string::npos)
      << run.output;
  {
    Database db(database);
    EXPECT_EQ(testing::DayValue(db, "WallopsFoF2", {2019, 10, 7}, "1000"), 8.25);
  }
  const auto status =
      testing::RunTalverOutput({"--status", "--data-dir", data_.string()}, "2019-10-07 10:25:00");
  const auto lines = SplitLines(status.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(std::string(lines.back()).find("Wallops (GIRO WP937)"), std::string::npos)
      << status.output;
  EXPECT_NE(std::string(lines.back()).find("fresh"), std::string::npos) << status.output;
  EXPECT_NE(std::string(lines.back()).find("принято часов: 1"), std::string::npos) << status.output;

  // A copy carries the added station too, once the new database has its tables.
  const std::string copy = (data_ / "copy.sqlite").string();
  CreateDatabase(copy);
  const auto refused =
      testing::RunTalver({"--copy-database", database, copy, "--data-dir", data_.string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.output.find("нет WallopsFoF2 (talver --upgrade-database)"), std::string::npos)
      << refused.output;
  ASSERT_EQ(testing::RunTalver({"--upgrade-database", copy, "--data-dir", data_.string()}).exitCode,
            0);
  const auto copied =
      testing::RunTalver({"--copy-database", database, copy, "--data-dir", data_.string()});
  ASSERT_EQ(copied.exitCode, 0) << copied.output;
  EXPECT_NE(copied.output.find("talver: WallopsFoF2: 1 строк"), std::string::npos) << copied.output;
  {
    Database from(database);
    Database to(copy);
    EXPECT_EQ(testing::DayValue(to, "WallopsFoF2", {2019, 10, 7}, "1000"), 8.25);
    // The freshness row, the added station's columns included.
    EXPECT_EQ(testing::DatabaseText(to, true), testing::DatabaseText(from, true));
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, GiroAddedStation, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace talver
