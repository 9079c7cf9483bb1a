// The collector writing into PostgreSQL: the same cycle leaves the same tables as in SQLite,
// a server stopped between two files loses nothing, and the history moves between the two.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/Files.h"
#include "common/Text.h"
#include "db/Collectors.h"
#include "db/Copy.h"
#include "db/Database.h"
#include "db/Purge.h"
#include "db/Schema.h"
#include "services/Journal.h"
#include "services/Settings.h"
#include "sources/swpc/WorldLists.h"
#include "tests/support/DbAccess.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Postgres.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SaoFixture.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/SwpcFixture.h"

namespace talver {
namespace {

std::string Two(int number) {
  return (number < 10 ? "0" : "") + std::to_string(number);
}

// Moscow's hours of days 278 … 280 of 2019 up to 10 UT, foF2 rising with the hour.
void PublishMoscow(const testing::Sandbox& sandbox) {
  for (int day = 278; day <= 280; ++day) {
    const CalendarDate date = CalendarDate::FromDayOfYear(2019, day);
    for (int hour = 0; hour <= (day == 280 ? 10 : 23); ++hour) {
      testing::ParusFields fields;
      fields.month = Two(date.month);
      fields.day = Two(date.day);
      fields.hour = Two(hour);
      fields.foF2 = Two(3 + hour / 4) + "." + Two(day - 270 + hour);
      sandbox.Write("www/Moscow/data/19" + std::to_string(day) + HourToLetter(hour) + "00.txt",
                    testing::ParusFileText(fields));
    }
  }
}

void PublishEverythingElse(const testing::Sandbox& sandbox) {
  for (const int day : {279, 280}) {
    const CalendarDate date = CalendarDate::FromDayOfYear(2019, day);
    std::string text;
    for (int hour = 0; hour < 24; hour += 6) {
      testing::SaoRecord record;
      record.dayOfYear = day;
      record.month = date.month;
      record.day = date.day;
      record.hour = hour;
      record.fields[testing::kFieldFoF2] = std::to_string(day - 274) + ".5" + std::to_string(hour);
      record.fields[testing::kFieldFoE] = "2.25";
      text += testing::SaoRecordText(record);
    }
    sandbox.Write("www/OneDaySecure/PQ052_2019" + std::to_string(day) + ".SAO", text);
  }
  sandbox.Write("ftp/pub/latest/DSD.txt", testing::DsdText({{"2019 10 07", 68, 12}}));
  sandbox.Write("ftp/pub/latest/AK.txt",
                testing::AkText(4, {"1", "2", "2", "-1", "-1", "-1", "-1", "-1"}));
  for (const Station* world : WorldListOrder()) {
    sandbox.Write("ftp/pub/lists/iono_day/" + WorldListFile(*world),
                  testing::IonoListText(world->key, {{"2019 10 06", "2345", "4.0"},
                                                     {"2019 10 07", "0000", "4.1"},
                                                     {"2019 10 07", "0913", "5.3"}}));
  }
  sandbox.Write("www/text/storm-corrections-yesterday.txt", testing::StormText({{23, "6"}}));
  sandbox.Write("www/text/storm-corrections-today.txt",
                testing::StormText({{0, "6"}, {8, "9"}, {9, "12"}}));
}

// The lines of a --once output that show the assessment and the indices.
std::vector<std::string> ShownLabels(const std::string& output) {
  std::vector<std::string> labels;
  for (const auto line : SplitLines(output)) {
    for (const char* label :
         {"Данные актуальны", "Текущее состояние ионосферы", "W = ", "Индекс геомагнитной",
          " Спокойное", " Слабое", " Умеренное", " Сильное"}) {
      if (line.rfind(label, 0) == 0) {
        labels.emplace_back(line);
      }
    }
  }
  return labels;
}

// A collector's journal without what only collectors sharing a database say (which one works,
// the positions taken over from talver.INI).
std::vector<std::string> WithoutCollectorLines(std::vector<std::string> lines) {
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string& line) {
                               return line.rfind(" -> Сборщик", 0) == 0 ||
                                      line.rfind(" -> Позиции станций", 0) == 0;
                             }),
              lines.end());
  return lines;
}

// A station's position as the shared database keeps it.
std::string PositionIn(const std::string& uri, const std::string& key) {
  Database db(uri);
  for (const auto& [stored, value] : ReadPositions(db)) {
    if (stored == key) {
      return value;
    }
  }
  return "";
}

class Postgres : public ::testing::Test {
 protected:
  std::filesystem::path DataDir(const std::string& name, const std::string& database) {
    const auto data = sandbox_ / name;
    std::filesystem::create_directories(data);
    testing::WriteLocalSettings(data, http_.Port(), ftp_.Port());
    const Settings settings(data / "talver.INI");
    settings.Write("BDIONO", "Database", database);
    settings.Write("FILE", "FileName", "19277X00.txt");
    settings.Write("FILE", "FileNameNovosibirsk", "19280J00.txt");
    settings.Write("FILE", "FileNameRim", "19280J00.txt");
    settings.Write("FILE", "FileNamePraga", "PQ052_2019279.SAO");
    return data;
  }

  testing::Sandbox sandbox_;
  testing::PostgresCluster cluster_;
  testing::HttpServer http_{
      (PublishMoscow(sandbox_), PublishEverythingElse(sandbox_), sandbox_ / "www")};
  testing::FtpServer ftp_{sandbox_ / "ftp"};
};

TEST_F(Postgres, ACycleLeavesTheSameTablesAsInSqliteAndTheHistoryMovesBothWays) {
  const std::string uri = cluster_.NewDatabase();
  ASSERT_EQ(testing::RunTalver({"--create-database", uri}).exitCode, 0);
  const auto refused = testing::RunTalver({"--create-database", uri});
  EXPECT_EQ(refused.exitCode, 1);  // it holds the catalogue already
  EXPECT_NE(refused.output.find("уже есть таблицы каталога"), std::string::npos);
  CreateDatabase(sandbox_ / "file.sqlite");
  const auto onServer = DataDir("server", uri);
  const auto inFile = DataDir("file", (sandbox_ / "file.sqlite").string());

  // Two cycles: the catch-up, and an hour later the next file.
  std::string serverOutput;
  std::string fileOutput;
  for (const char* time : {"2019-10-07 10:20:00", "2019-10-07 11:20:00"}) {
    const auto server = testing::RunOnce(onServer, time);
    const auto file = testing::RunOnce(inFile, time);
    ASSERT_EQ(server.exitCode, 0) << server.output;
    ASSERT_EQ(file.exitCode, 0) << file.output;
    serverOutput = server.output;
    fileOutput = file.output;
  }
  Database postgres(uri);
  Database sqlite(sandbox_ / "file.sqlite");
  EXPECT_EQ(testing::DatabaseText(postgres, true), testing::DatabaseText(sqlite, true));
  EXPECT_EQ(testing::DayValue(postgres, "MoscowFoF2dayMCMI", {2019, 10, 7}, "10"), 5.2);
  EXPECT_EQ(testing::RowCount(postgres, "PragaFoF2day"), 2);
  EXPECT_EQ(testing::RowCount(postgres, "STORM"), 4);
  EXPECT_EQ(testing::RowCount(postgres, "F107W"), 1);
  EXPECT_EQ(WithoutCollectorLines(testing::JournalLines(onServer)), testing::JournalLines(inFile));
  // On the server the positions live beside the values; talver.INI keeps the ones it gave.
  EXPECT_EQ(PositionIn(uri, "FileName"), "19280K00.txt");
  EXPECT_EQ(PositionIn(uri, "FileNamePraga"), "PQ052_2019280.SAO");
  EXPECT_EQ(Settings(onServer / "talver.INI").Read("FILE", "FileName"), "19277X00.txt");
  EXPECT_EQ(Settings(inFile / "talver.INI").Read("FILE", "FileName"), "19280K00.txt");
  {
    // A copy of the server database takes the positions with the values.
    const std::string copy = cluster_.NewDatabase();
    CreateDatabase(copy);
    const auto copied = testing::RunTalver({"--copy-database", uri, copy});
    ASSERT_EQ(copied.exitCode, 0) << copied.output;
    EXPECT_NE(copied.output.find("talver: talver_position: 6 строк"), std::string::npos)
        << copied.output;
    EXPECT_EQ(PositionIn(copy, "FileName"), "19280K00.txt");
  }
  // The assessment and the indices read back alike, in the cycle and in talver --status.
  EXPECT_EQ(ShownLabels(serverOutput), ShownLabels(fileOutput));
  EXPECT_FALSE(ShownLabels(serverOutput).empty());
  const auto statusServer = testing::RunTalverOutput({"--status", "--data-dir", onServer.string()},
                                                     "2019-10-07 11:25:00");
  const auto statusFile =
      testing::RunTalverOutput({"--status", "--data-dir", inFile.string()}, "2019-10-07 11:25:00");
  EXPECT_EQ(statusServer.output, "Сборщик: активен\n" + statusFile.output);
  EXPECT_NE(statusServer.output.find("hour old      10:00 07.10.2019"), std::string::npos)
      << statusServer.output;

  // The history moves to a new server database and back into a new file, unchanged.
  const std::string moved = cluster_.NewDatabase();
  CreateDatabase(moved);
  CreateDatabase(sandbox_ / "back.sqlite");
  const auto there =
      testing::RunTalver({"--copy-database", (sandbox_ / "file.sqlite").string(), moved});
  ASSERT_EQ(there.exitCode, 0) << there.output;
  EXPECT_NE(there.output.find("talver: MoscowFoF2dayMCMI: 3 строк"), std::string::npos);
  const auto back =
      testing::RunTalver({"--copy-database", moved, (sandbox_ / "back.sqlite").string()});
  ASSERT_EQ(back.exitCode, 0) << back.output;
  {
    Database copy(sandbox_ / "back.sqlite");
    EXPECT_EQ(testing::DatabaseText(copy, true), testing::DatabaseText(sqlite, true));
  }
  // A target that holds data already is left alone.
  const auto again =
      testing::RunTalver({"--copy-database", (sandbox_ / "file.sqlite").string(), moved});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.output.find("уже есть данные"), std::string::npos);

  // The purge at exit removes the same rows from both.
  for (Database* db : {&postgres, &sqlite}) {
    btnClearDanClick(*db, {2019, 11, 6});  // keeps 7 October on
  }
  EXPECT_EQ(testing::DatabaseText(postgres, true), testing::DatabaseText(sqlite, true));
  EXPECT_EQ(testing::RowCount(postgres, "MoscowFoF2dayMCMI"), 1);
}

TEST_F(Postgres, AServerStoppedBetweenTwoFilesLosesNothingAndTheNextCycleCompletes) {
  const std::string uri = cluster_.NewDatabase();
  CreateDatabase(uri);
  const auto data = DataDir("server", uri);
  // Slow answers, so that the server stops with the walk half done.
  sandbox_.Write("www/behaviour.json", R"({"*": {"delay_max_ms": 150}})");
  Settings(data / "talver.INI").Write("INET", "Connections", "1");
  {
    testing::BackgroundTalver once({"--once", "--data-dir", data.string()}, sandbox_ / "out.log",
                                   "2019-10-07 10:20:00");
    const auto taken = [&] {
      try {
        const auto journal = testing::JournalLines(data);
        return std::count_if(journal.begin(), journal.end(), [](const std::string& line) {
          return line.find(" не принят") == std::string::npos &&
                 line.find(" принят.") != std::string::npos &&
                 line.find("Moscow") != std::string::npos;
        });
      } catch (const std::exception&) {
        return std::ptrdiff_t{0};
      }
    };
    for (int i = 0; i < 600 && taken() < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(taken(), 5);
    cluster_.Stop();
    for (int i = 0; i < 1200 && once.Running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(once.Stop(SIGKILL), 0) << once.Output();
  }
  cluster_.Start();
  const std::string position = PositionIn(uri, "FileName");
  ASSERT_NE(position, "19277X00.txt");
  ASSERT_NE(position, "19280K00.txt");  // the walk stopped on the way
  {
    // Every file journaled as taken is stored; the journal names the one that failed.
    Database db(uri);
    const auto journal = testing::JournalLines(data);
    int stored = 0;
    for (const auto& line : journal) {
      const std::size_t at = line.find("/Moscow/data/19");
      if (at == std::string::npos || line.find(" принят.") == std::string::npos ||
          line.find(" не принят") != std::string::npos) {
        continue;
      }
      const int day = std::stoi(line.substr(at + 15, 3));
      const int hour = LetterToHour(line.substr(at + 18, 1));
      if (hour == 0) {
        continue;  // its row was made with it
      }
      EXPECT_TRUE(testing::DayValue(db, "MoscowFoF2dayMCMI", CalendarDate::FromDayOfYear(2019, day),
                                    std::to_string(hour)))
          << line;
      ++stored;
    }
    EXPECT_GT(stored, 0);
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const std::string& line) {
      return line.find("не принят. Причина: ") != std::string::npos;
    }));
  }
  // The next cycle carries on from there and completes.
  std::filesystem::remove(sandbox_ / "www/behaviour.json");
  const auto next = testing::RunOnce(data, "2019-10-07 10:25:00");
  ASSERT_EQ(next.exitCode, 0) << next.output;
  EXPECT_EQ(PositionIn(uri, "FileName"), "19280K00.txt");
  Database db(uri);
  EXPECT_EQ(testing::DayValue(db, "MoscowFoF2dayMCMI", {2019, 10, 7}, "10"), 5.2);
  EXPECT_EQ(testing::RowCount(db, "STORM"), 4);
}

TEST(PostgresOpen, AServerThatCannotBeReachedOrAPasswordInTheAddressIsRefused) {
  testing::Sandbox sandbox;
  const struct {
    std::string address;
    std::string says;
  } cases[] = {
      {"postgresql://talver@127.0.0.1:1/nothing", "127.0.0.1"},  // libpq's own words
      {"postgresql://talver:secret@127.0.0.1:1/nothing", "~/.pgpass или PGPASSWORD"},
  };
  for (const auto& c : cases) {
    sandbox.Write("talver.INI", "[BDIONO]\nDatabase=" + c.address + "\n[INET]\nOnline=0\n");
    const auto run = testing::RunTalver({"--once", "--data-dir", sandbox.Path().string()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("D0CCAE0C: Ошибка при подключении к базе ионосферных данных."),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("secret"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace talver
