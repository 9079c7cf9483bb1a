// talver --once fetching ahead against local servers under faketime: what it stores is what
// one file after the other stores, and no server can hold the cycle for long.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "common/Files.h"
#include "common/Text.h"
#include "db/Database.h"
#include "services/Journal.h"
#include "services/Settings.h"
#include "tests/support/DbAccess.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SaoFixture.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/SwpcFixture.h"

namespace talver {
namespace {

std::string Two(int number) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", number);
  return buffer;
}

// The hourly file of `day` of 2019 and `hour`, with foF2 base + hour/10 + (day - 270)/100.
void PublishHour(const testing::Sandbox& sandbox, const std::string& folder, double base, int day,
                 int hour, int lines = 20) {
  const CalendarDate date = CalendarDate::FromDayOfYear(2019, day);
  testing::ParusFields fields;
  fields.month = Two(date.month);
  fields.day = Two(date.day);
  fields.hour = Two(hour);
  char value[16];
  std::snprintf(value, sizeof value, "%05.2f", base + hour * 0.1 + (day - 270) * 0.01);
  fields.foF2 = value;
  fields.lines = lines;
  sandbox.Write(folder + "19" + std::to_string(day) + HourToLetter(hour) + "00.txt",
                testing::ParusFileText(fields));
}

// Days 278 to 280 of 2019, up to 12 UT on the last; the hours where (day + hour) % 9 is 4 are
// not published (on day 280: 3 and 12), and one file is cut short.
void PublishParus(const testing::Sandbox& sandbox, const std::string& folder, double base) {
  for (int day = 278; day <= 280; ++day) {
    for (int hour = 0; hour <= (day == 280 ? 12 : 23); ++hour) {
      if ((day + hour) % 9 != 4) {
        PublishHour(sandbox, folder, base, day, hour, day == 279 && hour == 7 ? 9 : 20);
      }
    }
  }
}

void PublishPrague(const testing::Sandbox& sandbox) {
  for (int day = 276; day <= 280; ++day) {
    const CalendarDate date = CalendarDate::FromDayOfYear(2019, day);
    std::string text;
    for (int hour = 0; hour < 24; hour += 3) {
      testing::SaoRecord record;
      record.dayOfYear = day;
      record.month = date.month;
      record.day = date.day;
      record.hour = hour;
      record.fields[testing::kFieldFoF2] =
          std::to_string(day - 270) + ".5" + std::to_string(hour % 10);
      text += testing::SaoRecordText(record);
    }
    sandbox.Write("www/OneDaySecure/PQ052_2019" + std::to_string(day) + ".SAO", text);
  }
  sandbox.Write("www/OneDaySecure/PQ052_2019278.SAO", "<html>busy</html>\n");
}

// The settings file without the times files were taken at and the number of connections.
std::string SettingsText(const std::filesystem::path& data) {
  const std::string file = ReadFileText(data / "talver.INI");
  std::string text;
  for (const auto line : SplitLines(file)) {
    if (line.rfind("DataFile", 0) != 0 && line.rfind("Connections", 0) != 0) {
      text += std::string(line) + "\n";
    }
  }
  return text;
}

class OnceFetch : public ::testing::Test {
 protected:
  std::filesystem::path DataDir(const std::string& name, int port, const std::string& connections) {
    const auto data = sandbox_ / name;
    std::filesystem::create_directories(data);
    CreateDatabase(data / "dbPrognoz.sqlite");
    testing::WriteLocalSettings(data, port);
    const Settings settings(data / "talver.INI");
    settings.Write("INET", "Connections", connections);
    settings.Write("FILE", "FileName", "19277X00.txt");
    settings.Write("FILE", "FileNameNovosibirsk", "19277X00.txt");
    settings.Write("FILE", "FileNameRim", "19277X00.txt");
    settings.Write("FILE", "FileNamePraga", "PQ052_2019276.SAO");
    return data;
  }

  testing::Sandbox sandbox_;
};

TEST_F(OnceFetch, FourConnectionsStoreWhatOneStores) {
  PublishParus(sandbox_, "www/Moscow/data/", 3.0);
  PublishParus(sandbox_, "www/parus/38502/", 4.0);
  PublishParus(sandbox_, "www/Roma/data/", 5.0);
  PublishPrague(sandbox_);
  sandbox_.Write("www/text/storm-corrections-yesterday.txt", testing::StormText({{23, "6"}}));
  sandbox_.Write("www/text/storm-corrections-today.txt",
                 testing::StormText({{0, "6"}, {11, "9"}, {12, "12"}}));
  // Answers come in any order, each after its own delay.
  sandbox_.Write("www/behaviour.json", R"({"*": {"delay_max_ms": 25}})");
  testing::HttpServer server(sandbox_ / "www");
  const auto one = DataDir("one", server.Port(), "1");
  const auto four = DataDir("four", server.Port(), "4");

  for (const char* time : {"2019-10-07 12:20:00", "2019-10-07 13:20:00"}) {
    for (const auto& data : {one, four}) {
      const auto run = testing::RunOnce(data, time);
      ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    Database a(one / "dbPrognoz.sqlite");
    Database b(four / "dbPrognoz.sqlite");
    EXPECT_EQ(testing::DatabaseText(a), testing::DatabaseText(b)) << time;
    EXPECT_EQ(SettingsText(one), SettingsText(four)) << time;
    EXPECT_EQ(testing::JournalLines(one), testing::JournalLines(four)) << time;
    // Late files: hour 3 lies behind a file taken since, hour 12 was the last one asked for,
    // and hour 13 is new.
    for (const int hour : {3, 12, 13}) {
      PublishHour(sandbox_, "www/Moscow/data/", 3.0, 280, hour);
    }
  }
  Database db(four / "dbPrognoz.sqlite");
  EXPECT_EQ(testing::DayValue(db, "MoscowFoF2dayMCMI", {2019, 10, 6}, "21"), 5.19);
  EXPECT_EQ(testing::DayValue(db, "MoscowFoF2dayMCMI", {2019, 10, 7}, "13"), 4.4);
  EXPECT_EQ(testing::DayValue(db, "MoscowFoF2dayMCMI", {2019, 10, 7}, "3"), std::nullopt);
  EXPECT_EQ(testing::DayValue(db, "ItaliyafoF2", {2019, 10, 7}, "0"), 5.1);
  EXPECT_EQ(testing::DayValue(db, "PragaFoF2day", {2019, 10, 7}, "9"), 10.59);
  const auto paths = server.RequestedPaths();
  const auto asked = [&paths](const std::string& file) {
    return std::count(paths.begin(), paths.end(), "/Moscow/data/" + file);
  };
  EXPECT_EQ(asked("19280D00.txt"), 2);  // once in each data folder, never again
  EXPECT_EQ(asked("19280M00.txt"), 4);
  EXPECT_EQ(asked("19280N00.txt"), 2);
  EXPECT_EQ(Settings(four / "talver.INI").Read("FILE", "FileName"), "19280N00.txt");
}

TEST_F(OnceFetch, ASilentServerIsGivenUpWhileTheOtherStationsAreTaken) {
  PublishParus(sandbox_, "www/parus/38502/", 4.0);
  testing::HttpServer server(sandbox_ / "www");
  sandbox_.Write("silent/behaviour.json", R"({"*": {"silent": true}})");
  testing::HttpServer silent(sandbox_ / "silent");
  const auto data = DataDir("data", server.Port(), "");
  const Settings settings(data / "talver.INI");
  settings.Write("URL", "Moscow", silent.Url("/Moscow/data/"));
  settings.Write("FILE", "FileName", "");

  const auto run = testing::RunOnce(data, "2019-10-07 12:20:00");
  ASSERT_EQ(run.exitCode, 0) << run.output;

  // Ten days and 13 hours of Moscow were due; a few were sent, the rest given up at once.
  const int cap = 4;
  const auto journal = testing::JournalLines(data);
  const std::string moscow = " -> Файл " + silent.Url("/Moscow/data/");
  const auto refused = std::count_if(journal.begin(), journal.end(), [&](const std::string& line) {
    return line.rfind(moscow, 0) == 0;
  });
  EXPECT_GE(refused, 3);
  EXPECT_LE(refused, 3 + cap);
  const std::string given = " -> Сервер 127.0.0.1:" + std::to_string(silent.Port()) +
                            " не отвечает: пропущено " + std::to_string(10 * 24 + 13 - refused) +
                            " файлов.";
  EXPECT_NE(std::find(journal.begin(), journal.end(), given), journal.end());
  EXPECT_LE(silent.Connections(), 3 + cap);
  EXPECT_EQ(settings.Read("FILE", "FileName"), "");
  // On standard output too the server given up is one line, not one per file it was not asked.
  int moscowLines = 0;
  for (const auto line : SplitLines(run.output)) {
    moscowLines += line.find("Москва ") == 0 ? 1 : 0;
  }
  EXPECT_LE(moscowLines, 3 + cap) << run.output;

  // Novosibirsk was taken whole, up to its newest hour.
  EXPECT_EQ(settings.Read("FILE", "FileNameNovosibirsk"), "19280L00.txt");
  Database db(data / "dbPrognoz.sqlite");
  EXPECT_EQ(testing::DayValue(db, "NovosibirskFoF2", {2019, 10, 7}, "11"), 5.2);
}

TEST_F(OnceFetch, ATricklingFileIsRefusedAtTheTransferDeadline) {
  PublishParus(sandbox_, "www/Moscow/data/", 3.0);
  sandbox_.Write("www/behaviour.json",
                 R"({"/Moscow/data/19280K00.txt": {"trickle_seconds": 0.2}})");
  testing::HttpServer server(sandbox_ / "www");
  const auto data = DataDir("data", server.Port(), "");
  const Settings settings(data / "talver.INI");
  settings.Write("INET", "TransferTimeout", "2");
  settings.Write("FILE", "FileName", "19280J00.txt");

  const auto run = testing::RunOnce(data, "2019-10-07 12:20:00");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto journal = testing::JournalLines(data);
  const std::string base = " -> Файл " + server.Url("/Moscow/data/");
  const auto at = [&](const std::string& text) {
    return std::find(journal.begin(), journal.end(), base + text) - journal.begin();
  };
  const auto end = static_cast<std::ptrdiff_t>(journal.size());
  ASSERT_LT(at("19280K00.txt не принят."), end);
  ASSERT_LT(at("19280L00.txt принят."), end);
  ASSERT_LT(at("19280M00.txt не принят."), end);  // not published
  EXPECT_LT(at("19280K00.txt не принят."), at("19280L00.txt принят."));
  EXPECT_LT(at("19280L00.txt принят."), at("19280M00.txt не принят."));
  EXPECT_EQ(settings.Read("FILE", "FileName"), "19280L00.txt");
}

}  // namespace
}  // namespace talver
