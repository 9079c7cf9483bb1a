// Two collectors on one PostgreSQL database, each with its own data folder and its own copy of
// the servers: one works, the other stands by, and takes over when the first dies or loses the
// database, with no hour lost and no file written twice.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "common/Files.h"
#include "common/Text.h"
#include "db/Collectors.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "services/Journal.h"
#include "services/Settings.h"
#include "tests/support/DbAccess.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Postgres.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

namespace talver {
namespace {

constexpr const char* kStart = "2019-10-07 10:20:00";

std::vector<std::string> Journal(const std::filesystem::path& data) {
  try {
    return testing::JournalLines(data);
  } catch (const std::exception&) {
    return {};
  }
}

bool JournalHas(const std::filesystem::path& data, const std::string& text) {
  const auto lines = Journal(data);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The Moscow files a collector journaled as taken.
std::set<std::string> TakenFiles(const std::filesystem::path& data) {
  std::set<std::string> files;
  for (const std::string& line : Journal(data)) {
    const std::size_t at = line.find("/Moscow/data/");
    if (at != std::string::npos && line.find(" принят.") != std::string::npos &&
        line.find("не принят") == std::string::npos) {
      files.insert(line.substr(at + 13, 12));
    }
  }
  return files;
}

// Ten days of Moscow's hourly files up to 10 UT on 7 October, each answered after a pause, so
// that the catch-up takes seconds and a collector can be stopped in the middle of it.
class Collectors : public ::testing::Test {
 protected:
  Collectors() {
    testing::PublishMoscowCatchUp(sandbox_.Path(), {"wwwA", "wwwB"});
    sandbox_.Write("wwwA/behaviour.json", R"({"*": {"delay_max_ms": 20}})");
    sandbox_.Write("wwwB/behaviour.json", R"({"*": {"delay_max_ms": 20}})");
    uri_ = cluster_.NewDatabase();
    CreateDatabase(uri_);
  }

  // A collector's data folder on `uri`, fetching from `server`.
  std::filesystem::path DataDir(const std::string& name, const testing::HttpServer& server,
                                const std::string& uri) {
    const auto data = sandbox_ / name;
    std::filesystem::create_directories(data);
    testing::WriteLocalSettings(data, server.Port());
    const Settings settings(data / "talver.INI");
    settings.Write("BDIONO", "Database", uri);
    settings.Write("INET", "Connections", "1");
    return data;
  }

  std::unique_ptr<testing::BackgroundTalver> Start(const std::filesystem::path& data) {
    return std::make_unique<testing::BackgroundTalver>(
        std::vector<std::string>{"--headless", "--data-dir", data.string()}, data / "out.log",
        kStart);
  }

  static bool CycleDone(const testing::BackgroundTalver& collector) {
    return collector.Output().find("Размер журнала ") != std::string::npos;
  }

  // The tables one collector leaves that never stopped, on a database of its own.
  std::string Uninterrupted() {
    const std::string uri = cluster_.NewDatabase();
    CreateDatabase(uri);
    sandbox_.Write("wwwA/behaviour.json", "{}");
    const auto data = DataDir("alone", serverA_, uri);
    const auto run = testing::RunOnce(data, kStart);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    Database db(uri);
    return testing::DatabaseText(db, true);
  }

  // The first collector active and well into its catch-up, the second standing by.
  void StartBothInTheCatchUp() {
    a_ = DataDir("a", serverA_, uri_);
    b_ = DataDir("b", serverB_, uri_);
    first_ = Start(a_);
    ASSERT_TRUE(testing::Eventually([&] { return JournalHas(a_, "Сборщик активен: "); }, 30));
    second_ = Start(b_);
    ASSERT_TRUE(testing::Eventually([&] { return JournalHas(b_, "Сборщик в резерве"); }, 30));
    ASSERT_TRUE(testing::Eventually([&] { return TakenFiles(a_).size() >= 20; }, 60))
        << first_->Output();
  }

  // The files both journaled as taken, and how many either did.
  std::pair<std::size_t, std::size_t> TakenByBothAndAll() const {
    const auto byFirst = TakenFiles(a_);
    const auto bySecond = TakenFiles(b_);
    std::vector<std::string> both;
    std::set_intersection(byFirst.begin(), byFirst.end(), bySecond.begin(), bySecond.end(),
                          std::back_inserter(both));
    return {both.size(), byFirst.size() + bySecond.size() - both.size()};
  }

  testing::Sandbox sandbox_;
  testing::PostgresCluster cluster_;
  std::string uri_;
  // One copy of the servers for each collector, so that their requests are counted apart.
  testing::HttpServer serverA_{sandbox_ / "wwwA"};
  testing::HttpServer serverB_{sandbox_ / "wwwB"};
  std::filesystem::path a_;
  std::filesystem::path b_;
  std::unique_ptr<testing::BackgroundTalver> first_;
  std::unique_ptr<testing::BackgroundTalver> second_;
};

TEST_F(Collectors, OneWorksTheOtherStandsByAndAStandbyStoppedLeavesTheTablesAlone) {
  {
    Database db(uri_);
    db.Execute("INSERT INTO \"STORM\" (\"Data\", \"UT\", \"Hap\") VALUES ('2019-10-07', 3, 7)");
    db.EnsureDayRow("MoscowFoF2dayMCMI", {2019, 8, 1});  // long past the purge's cut-off
  }
  const auto a = DataDir("a", serverA_, uri_);
  const auto b = DataDir("b", serverB_, uri_);
  auto active = Start(a);
  ASSERT_TRUE(testing::Eventually([&] { return JournalHas(a, "Сборщик активен: "); }, 30))
      << active->Output();
  auto standby = Start(b);
  ASSERT_TRUE(
      testing::Eventually([&] { return JournalHas(b, "Сборщик в резерве: данные собирает "); }, 30))
      << standby->Output();
  ASSERT_TRUE(testing::Eventually([&] { return CycleDone(*active); }, 120)) << active->Output();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // ticks of the standby
  EXPECT_FALSE(serverA_.RequestedPaths().empty());
  EXPECT_TRUE(serverB_.RequestedPaths().empty())
      << serverB_.RequestedPaths().front();  // the standby fetched nothing
  EXPECT_FALSE(CycleDone(*standby));

  // The standby names the active collector: the service log, --status and status.json.
  const std::string name = "(pid ";
  EXPECT_NE(standby->Output().find("Резерв: данные собирает "), std::string::npos)
      << standby->Output();
  const auto status = testing::RunTalverOutput({"--status", "--data-dir", b.string()}, kStart);
  EXPECT_EQ(status.output.rfind("Сборщик: резерв: данные собирает ", 0), 0u) << status.output;
  EXPECT_NE(ReadFileText(b / "status.json").find("\"collector\": \"резерв: данные собирает "),
            std::string::npos);

  // A button press (SIGUSR1) on the standby starts nothing.
  standby->Signal(SIGUSR1);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(serverB_.RequestedPaths().empty());

  EXPECT_EQ(standby->Stop(SIGTERM), 0) << standby->Output();
  {
    Database db(uri_);
    EXPECT_EQ(testing::RowCount(db, "STORM"), 1);
    EXPECT_EQ(testing::DayRowCount(db, "MoscowFoF2dayMCMI", {2019, 8, 1}), 1);
  }
  EXPECT_EQ(active->Stop(SIGTERM), 0);
  Database db(uri_);
  EXPECT_EQ(testing::RowCount(db, "STORM"), 0);  // the active one's exit empties and purges
  EXPECT_EQ(testing::DayRowCount(db, "MoscowFoF2dayMCMI", {2019, 8, 1}), 0);
}

TEST_F(Collectors, TheStandbyTakesOverFromOneKilledInTheCatchUpAndNoHourIsLost) {
  StartBothInTheCatchUp();
  first_->Stop(SIGKILL);
  ASSERT_TRUE(testing::Eventually([&] { return JournalHas(b_, "Сборщик стал активным: "); }, 30))
      << second_->Output();
  ASSERT_TRUE(testing::Eventually([&] { return CycleDone(*second_); }, 120)) << second_->Output();
  EXPECT_EQ(second_->Stop(SIGTERM), 0);

  // Taken by both: at most the file the first had in hand when it died. Every file is in one
  // journal or the other, but for that one, which the first may have stored and died before
  // journaling.
  const auto [both, all] = TakenByBothAndAll();
  EXPECT_LE(both, 1u);
  EXPECT_GE(all, 10u * 24 + 10);
  std::string tables;
  {
    Database db(uri_);
    tables = testing::DatabaseText(db, true);
  }
  EXPECT_EQ(tables, Uninterrupted());
}

TEST_F(Collectors, OneWhoseConnectionIsCutStandsByAndTheOtherTakesOver) {
  StartBothInTheCatchUp();
  {
    Database db(uri_);
    db.Execute(
        "SELECT pg_terminate_backend(pid) FROM pg_locks WHERE locktype = 'advisory' AND "
        "granted");
  }
  ASSERT_TRUE(testing::Eventually([&] { return JournalHas(a_, "Сборщик перешёл в резерв: "); }, 30))
      << first_->Output();
  ASSERT_TRUE(testing::Eventually([&] { return JournalHas(b_, "Сборщик стал активным: "); }, 30))
      << second_->Output();
  ASSERT_TRUE(testing::Eventually([&] { return CycleDone(*second_); }, 120)) << second_->Output();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_TRUE(first_->Running());
  EXPECT_FALSE(JournalHas(a_, "Сборщик стал активным: "));  // the other holds the lock now
  EXPECT_EQ(first_->Stop(SIGTERM), 0);
  EXPECT_EQ(second_->Stop(SIGTERM), 0);
  const auto [both, all] = TakenByBothAndAll();
  EXPECT_EQ(both, 0u);  // the file in hand failed with the connection and was left to the other
  EXPECT_EQ(all, 10u * 24 + 11);
}

TEST_F(Collectors, StandbyZeroRefusesToStartBesideAnActiveOne) {
  const auto a = DataDir("a", serverA_, uri_);
  const auto b = DataDir("b", serverB_, uri_);
  Settings(b / "talver.INI").Write("BDIONO", "Standby", "0");
  auto active = Start(a);
  ASSERT_TRUE(testing::Eventually([&] { return JournalHas(a, "Сборщик активен: "); }, 30));
  const auto refused = testing::RunTalver({"--headless", "--data-dir", b.string()}, kStart);
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_TRUE(JournalHas(b, "Другой сборщик уже работает с базой: ")) << refused.output;
  EXPECT_NE(refused.output.find("с базой уже работает другой сборщик"), std::string::npos);
  EXPECT_EQ(active->Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace talver
