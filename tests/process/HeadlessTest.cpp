// The ends of a run: the exit sequence on SIGTERM (service and window), SIGHUP, a start-up
// that cannot work, and a second instance on the same data folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <thread>

#include "common/Files.h"
#include "db/Database.h"
#include "services/Journal.h"
#include "services/Settings.h"
#include "tests/support/DbAccess.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

namespace talver {
namespace {

// A STORM row is stored first; the test expects the SIGTERM exit sequence to leave that table
// empty.
TEST(Headless, EndsWithTheExitSequenceOnSigterm) {
  testing::Sandbox sandbox;
  const auto file = sandbox.CreateDatabaseFile();
  {
    Database db(file);
    db.Execute("INSERT INTO STORM (Data, UT, Hap) VALUES ('2019-10-07', 3, 7)");
  }
  sandbox.Write("talver.INI", "[INET]\nOnline=0\n[HTTP]\nListen=\n");
  testing::BackgroundTalver talver({"--headless", "--data-dir", sandbox.Path().string()},
                                   sandbox / "out.log");
  ASSERT_TRUE(talver.WaitForOutput("Интернет отключен!", 30)) << talver.Output();
  ASSERT_TRUE(talver.WaitForOutput("Данные базы неактуальны! Подключите Интернет!!", 10))
      << talver.Output();
  // Ap=7 at 03 hours of 07.10.2019 is the STORM row inserted above, so the row was read before the
  // exit sequence cleared it.
  EXPECT_NE(talver.Output().find("Индекс геомагнитной активности на 03 часов 07.10.2019 Ар=7; Ki="),
            std::string::npos)
      << talver.Output();
  // Stop returns the exit code, and SIGTERM must end with 0.
  EXPECT_EQ(talver.Stop(SIGTERM), 0) << talver.Output();

  const auto journal = ParseJournalFile(ReadFileText(sandbox / "Log.txt"));
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.front().text, " НЕТ СОЕДИНЕНИЯ С ИНТЕРНЕТОМ.");
  EXPECT_EQ(journal.back().text, " ЗАКРЫТИЕ ПРОГРАММЫ.");
  Database db(file);
  EXPECT_EQ(testing::RowCount(db, "STORM"), 0);
}

// Any exception while reading or parsing comes from ReadFileText or ParseJournalFile, before any
// text is pushed, so it yields an empty list; callers that poll a journal still being written see
// nothing yet instead of failing.
std::vector<std::string> JournalTexts(const std::filesystem::path& file) {
  std::vector<std::string> texts;
  try {
    for (const auto& record : ParseJournalFile(ReadFileText(file))) {
      texts.push_back(record.text);
    }
  } catch (const std::exception&) {
  }
  return texts;
}

TEST(Headless, ASighupReopensTheJournalAfterItWasMoved) {
  testing::Sandbox sandbox;
  sandbox.CreateDatabaseFile();
  sandbox.Write("talver.INI", "[INET]\nOnline=0\n[HTTP]\nListen=\n");
  testing::BackgroundTalver talver({"--headless", "--data-dir", sandbox.Path().string()},
                                   sandbox / "out.log");
  ASSERT_TRUE(talver.WaitForOutput("Данные базы неактуальны! Подключите Интернет!!", 30))
      << talver.Output();
  // On POSIX an open descriptor follows a renamed file, so unless SIGHUP makes the process reopen
  // the journal, the closing entry would land in Log.txt.1.
  std::filesystem::rename(sandbox / "Log.txt", sandbox / "Log.txt.1");
  talver.Signal(SIGHUP);
  // The pause gives the signal time to be handled; Running then shows SIGHUP did not end the
  // process.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(talver.Running()) << talver.Output();
  EXPECT_EQ(talver.Stop(SIGTERM), 0) << talver.Output();
  // The reopened Log.txt holds only the closing entry, while the moved file still ends with the
  // opening one.
  EXPECT_EQ(JournalTexts(sandbox / "Log.txt"), std::vector<std::string>{" ЗАКРЫТИЕ ПРОГРАММЫ."});
  EXPECT_EQ(JournalTexts(sandbox / "Log.txt.1").back(), "         ОТКРЫТИЕ  ПРОГРАММЫ.");
}

// Each case prepares a fresh sandbox in its own way and expects exit code 1.
TEST(Headless, AStartUpThatCannotWorkExitsOne) {
  const struct {
    const char* name;
    std::function<void(const testing::Sandbox&)> prepare;
  } cases[] = {
      {"no database", [](const testing::Sandbox&) {}},
      {"no working folder",
       [](const testing::Sandbox& sandbox) {
         sandbox.CreateDatabaseFile();
         // A plain file named Tmp stands where the working folder would be created.
         sandbox.Write("Tmp", "a file where the folder should be");
       }},
      {"settings that do not read whole",
       [](const testing::Sandbox& sandbox) {
         sandbox.CreateDatabaseFile();
         // A NUL byte inside the settings text.
         sandbox.Write("talver.INI", std::string("[INET]\nOnline=0\n") + '\0' + "\n");
       }},
  };
  for (const auto& c : cases) {
    testing::Sandbox sandbox;
    c.prepare(sandbox);
    const auto run =
        testing::RunTalver({"--headless", "--data-dir", sandbox.Path().string()}, "", "UTC", 60);
    EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.output;
  }
}

TEST(Lifecycle, ASecondInstanceOnTheSameFolderLeavesItAlone) {
  testing::Sandbox sandbox;
  sandbox.CreateDatabaseFile();
  sandbox.Write("talver.INI", "[INET]\nOnline=0\n[URL]\nMoscow=http://mirror/\n[HTTP]\nListen=\n");
  testing::BackgroundTalver first({"--headless", "--data-dir", sandbox.Path().string()},
                                  sandbox / "out.log");
  ASSERT_TRUE(first.WaitForOutput("Данные базы неактуальны! Подключите Интернет!!", 30))
      << first.Output();
  // Both files are read while the first instance is idle, so any write by a refused second
  // instance shows as a difference.
  const std::string settings = ReadFileText(sandbox / "talver.INI");
  const std::string journal = ReadFileText(sandbox / "Log.txt");
  // Both --once and --headless must be refused, each naming the folder already served.
  for (const char* mode : {"--once", "--headless"}) {
    const auto second =
        testing::RunTalver({mode, "--data-dir", sandbox.Path().string()}, "", "UTC", 60);
    EXPECT_EQ(second.exitCode, 1) << mode;
    EXPECT_NE(second.output.find("Сервер уже запущен для папки " + sandbox.Path().string()),
              std::string::npos)
        << second.output;
  }
  EXPECT_EQ(ReadFileText(sandbox / "talver.INI"), settings);
  EXPECT_EQ(ReadFileText(sandbox / "Log.txt"), journal);
  EXPECT_EQ(first.Stop(SIGTERM), 0);
}

TEST(Lifecycle, TheWindowEndsWithTheExitSequenceOnSigterm) {
  testing::Sandbox sandbox;
  const auto file = sandbox.CreateDatabaseFile();
  {
    Database db(file);
    db.Execute("INSERT INTO STORM (Data, UT, Hap) VALUES ('2019-10-07', 3, 7)");
  }
  sandbox.Write("talver.INI", "[INET]\nOnline=0\n[HTTP]\nListen=\n");
  // Qt's offscreen platform lets the window start with no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::BackgroundTalver window({"--data-dir", sandbox.Path().string()}, sandbox / "out.log");
  // The window has finished starting once the journal's last entry is the opening one.
  ASSERT_TRUE(testing::Eventually(
      [&] {
        const auto texts = JournalTexts(sandbox / "Log.txt");
        return !texts.empty() && texts.back() == "         ОТКРЫТИЕ  ПРОГРАММЫ.";
      },
      30))
      << window.Output();
  window.Signal(SIGHUP);  // no reason for a window to end
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(window.Running()) << window.Output();
  EXPECT_EQ(window.Stop(SIGTERM), 0) << window.Output();
  // As for the service, the window's last journal entry is the closing one and STORM is emptied.
  EXPECT_EQ(JournalTexts(sandbox / "Log.txt").back(), " ЗАКРЫТИЕ ПРОГРАММЫ.");
  Database db(file);
  EXPECT_EQ(testing::RowCount(db, "STORM"), 0);
}

// A cycle on demand: talver --run-now (and SIGUSR1 itself) starts one in a running server, once
// each; one asked for while a cycle runs is refused; with no server --run-now exits 1.
TEST(Headless, RunNowAndSigusr1StartACycleAndAreRefusedWhileOneRuns) {
  testing::Sandbox sandbox;
  sandbox.CreateDatabaseFile();
  // The Moscow file of the current hour comes slowly, so that a cycle lasts a few seconds.
  sandbox.Write("www/Moscow/data/19280K00.txt", std::string(3000, 'x'));
  // The server stalls this one file for three seconds, which stretches each cycle that requests
  // it.
  sandbox.Write("www/behaviour.json", R"({"/Moscow/data/19280K00.txt": {"stall_seconds": 3}})");
  testing::HttpServer server(sandbox / "www");
  testing::WriteLocalSettings(sandbox.Path(), server.Port());
  // The stored position is set here; the check after --run-now expects a cycle to request the slow
  // file 19280K00.txt.
  Settings(sandbox / "talver.INI").Write("FILE", "FileName", "19280J00.txt");
  const std::string folder = sandbox.Path().string();
  // No server is running on this folder yet, so the request has nowhere to go and exits 1.
  EXPECT_EQ(testing::RunTalver({"--run-now", "--data-dir", folder}).exitCode, 1);

  testing::BackgroundTalver talver({"--headless", "--data-dir", folder}, sandbox / "out.log",
                                   "2019-10-07 10:20:00");
  // Counts "Размер журнала " in the output; the test takes each occurrence as one finished cycle.
  const auto cycles = [&talver] {
    const std::string output = talver.Output();
    int count = 0;
    for (std::size_t at = output.find("Размер журнала "); at != std::string::npos;
         at = output.find("Размер журнала ", at + 1)) {
      ++count;
    }
    return count;
  };
  // The cycle the server runs at start-up.
  ASSERT_TRUE(testing::Eventually([&] { return cycles() == 1; }, 60)) << talver.Output();

  const auto asked = testing::RunTalver({"--run-now", "--data-dir", folder});
  EXPECT_EQ(asked.exitCode, 0) << asked.output;
  ASSERT_TRUE(testing::Eventually(
      [&] {
        // find and rfind differ only when the text appears at least twice, i.e. the requested
        // cycle has reached the slow file.
        return talver.Output().find("Москва 19280K00.txt") !=
               talver.Output().rfind("Москва 19280K00.txt");
      },
      30))
      << talver.Output();
  // While that cycle waits for its slow file, a second request is refused.
  talver.Signal(SIGUSR1);
  // Waiting for two cycles means the requested one has finished, with the refusal logged
  // meanwhile.
  ASSERT_TRUE(testing::Eventually([&] { return cycles() == 2; }, 60)) << talver.Output();
  EXPECT_NE(talver.Output().find("Загрузка данных уже идёт: повторный запуск отклонён."),
            std::string::npos)
      << talver.Output();
  // A further second with the count still at 2 shows the refused request did not start a cycle
  // later.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(cycles(), 2);

  talver.Signal(SIGUSR1);  // and, the cycle done, SIGUSR1 itself starts one
  ASSERT_TRUE(testing::Eventually([&] { return cycles() == 3; }, 60)) << talver.Output();
  EXPECT_EQ(talver.Stop(SIGTERM), 0) << talver.Output();
}

}  // namespace
}  // namespace talver
