/*
 * Runs the engine headless against a sandbox folder that holds the settings file, the database
 * file and the journal, and checks what it shows, writes and arms. Each test builds the engine
 * through the fixture, which hands it a recording display, a fixed clock the test moves by hand,
 * and timers that only record what they were asked to do. Nothing fires by itself, so a test
 * stands in for the timers by calling the handlers such as TimerNextTimer, TimerInetTimer or
 * LoadINI itself. Startup goes through FormCreate first, and its StartUp result decides whether
 * the later calls have anything to work on.
 */
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include "common/Files.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "engine/Schedule.h"
#include "tests/support/DbAccess.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

namespace talver {
namespace {

// Records the engine's timer requests instead of scheduling anything: the countdown switch, how
// many first cycles were started, and every interval asked of the connection monitor, in call
// order.
class RecordingTimers final : public EngineTimers {
 public:
  void SetTimerNext(bool enabled) override { timerNext = enabled; }
  void StartTimerLoadINI() override { ++firstCycles; }
  void SetTimerInet(int intervalMs) override { inetIntervals.push_back(intervalMs); }

  // Starts true, so a test sees the engine turning the countdown off rather than a default that
  // was never set.
  bool timerNext = true;
  int firstCycles = 0;
  std::vector<int> inetIntervals;
};

class EngineTest : public ::testing::Test {
 protected:
  void WriteSettings(const std::string& content) { sandbox_.Write("talver.INI", content); }
  // Both waits are zero so FormCreate neither pauses nor delays the first cycle. The engine keeps
  // references to the fixture's display, clock and timers, which outlive the engine each test
  // makes.
  std::unique_ptr<Engine> MakeEngine() {
    EngineOptions options;
    options.programFolder = sandbox_.Path();
    options.startupWait = std::chrono::milliseconds(0);
    options.firstCycleWait = std::chrono::milliseconds(0);
    return std::make_unique<Engine>(options, display_, clock_, timers_);
  }
  // Only the text of each journal record is kept, so tests compare lines without their time
  // stamps.
  std::vector<std::string> JournalTexts() const {
    std::vector<std::string> texts;
    for (const auto& record : ParseJournalFile(ReadFileText(sandbox_ / "Log.txt"))) {
      texts.push_back(record.text);
    }
    return texts;
  }

  testing::Sandbox sandbox_;
  // 10:05:20 is 9 min 40 s before the next quarter past the hour, which is the countdown several
  // tests expect right after startup.
  FixedClock clock_{DateTime{{2019, 10, 7}, 10, 5, 20, 0}};
  testing::RecordingDisplay display_;
  RecordingTimers timers_;
};

TEST_F(EngineTest, MissingDatabaseShowsOneMessageAndStartsNothing) {
  auto engine = MakeEngine();
  EXPECT_EQ(engine->FormCreate(), StartUp::NoDatabase);
  const auto messages = display_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  // rfind with position 0 matches only at the start, so this checks that the message begins with
  // the connection-error text.
  EXPECT_EQ(messages[0].text.rfind("D0CCAE0C: Ошибка при подключении", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(sandbox_ / "Log.txt"));
  EXPECT_FALSE(std::filesystem::exists(sandbox_ / "Tmp"));
  EXPECT_TRUE(timers_.inetIntervals.empty());
  EXPECT_EQ(timers_.firstCycles, 0);
  engine->LoadINI();
  EXPECT_TRUE(display_.Statuses().empty());
  // The countdown still runs and re-arms itself; it never starts a cycle.
  engine->TimerNextTimer();
  EXPECT_TRUE(timers_.timerNext);
  // From 10:05:20 to 10:15:00 is 580 s, which is 580000 ms.
  EXPECT_EQ(engine->NextRunCountdown(), (9 * 60 + 40) * 1000);
}

TEST_F(EngineTest, OnlineStartArmsTheFirstCycleAndTheCountdown) {
  sandbox_.CreateDatabaseFile();
  WriteSettings("[INET]\nOnline=1\nPassive=1\n[BDIONO]\nIstDan=5\n");
  auto engine = MakeEngine();
  ASSERT_EQ(engine->FormCreate(), StartUp::Ready);
  EXPECT_EQ(display_.Online(), true);
  EXPECT_EQ(display_.PassiveMode(), true);
  EXPECT_EQ(display_.SelectedSource(), 5);
  EXPECT_EQ(timers_.firstCycles, 1);
  // An online start asks the connection monitor for a 1000 ms interval. The offline test below
  // sees 30000 ms while offline and 60000 ms once the connection is back.
  EXPECT_EQ(timers_.inetIntervals, std::vector<int>{1000});
  EXPECT_TRUE(timers_.timerNext);
  EXPECT_EQ(engine->NextRunCountdown(), (9 * 60 + 40) * 1000);
  EXPECT_TRUE(std::filesystem::is_directory(sandbox_ / "Tmp"));
  EXPECT_EQ(JournalTexts(), (std::vector<std::string>{" ИНТЕРНЕТ ПОДКЛЮЧЕН!", "",
                                                      "         ОТКРЫТИЕ  ПРОГРАММЫ."}));
  EXPECT_EQ(display_.Label("lbWolf").text, "");
  EXPECT_EQ(display_.Label("LogSize").visible, false);
}

TEST_F(EngineTest, OfflineStartStopsTheCountdownAndRunsNoCycle) {
  sandbox_.CreateDatabaseFile();
  // IstDan=x is not a number, and the selected source falls back to index 0.
  WriteSettings("[INET]\nOnline=0\nPassive=0\n[BDIONO]\nIstDan=x\n");
  auto engine = MakeEngine();
  ASSERT_EQ(engine->FormCreate(), StartUp::Ready);
  EXPECT_EQ(display_.Online(), false);
  EXPECT_EQ(display_.PassiveMode(), false);
  EXPECT_EQ(display_.SelectedSource(), 0);
  EXPECT_EQ(timers_.firstCycles, 0);
  EXPECT_EQ(JournalTexts().front(), " НЕТ СОЕДИНЕНИЯ С ИНТЕРНЕТОМ.");

  engine->TimerInetTimer();
  // While offline the monitor switches the countdown off and puts the offline title on the window.
  EXPECT_FALSE(timers_.timerNext);
  EXPECT_EQ(display_.Title(), kOfflineTitle);
  EXPECT_EQ(timers_.inetIntervals.back(), 30000);

  engine->btnZagruzIONOClick();
  ASSERT_EQ(display_.Messages().size(), 1u);
  EXPECT_EQ(display_.Messages()[0].text, "Интернет отключен. Загрузка невозможна.");

  // The connection comes back: the countdown is armed again from the clock.
  WriteSettings("[INET]\nOnline=1\n");
  // At 10:40 the next quarter past is 11:15, 35 minutes away, which is the countdown expected
  // after re-arming.
  clock_.Set(DateTime{{2019, 10, 7}, 10, 40, 0, 0});
  engine->TimerInetTimer();
  EXPECT_EQ(display_.Online(), true);
  EXPECT_TRUE(timers_.timerNext);
  EXPECT_EQ(timers_.inetIntervals.back(), 60000);
  EXPECT_EQ(engine->NextRunCountdown(), 35 * 60 * 1000);
  EXPECT_EQ(display_.Statuses().back(), "Ожидание загрузки..");
  // The monitor writes no journal line.
  EXPECT_EQ(JournalTexts().size(), 3u);
}

TEST_F(EngineTest, CountdownStepsTitleTheWindowAndRearmWhenDone) {
  sandbox_.CreateDatabaseFile();
  WriteSettings("[INET]\nOnline=0\n");
  auto engine = MakeEngine();
  ASSERT_EQ(engine->FormCreate(), StartUp::Ready);
  clock_.Set(DateTime{{2019, 10, 7}, 10, 14, 58, 500});
  // Arming at 10:14:58.500 sets the due time to 10:15:00.
  engine->TimeNextZapusk();
  clock_.Set(DateTime{{2019, 10, 7}, 10, 14, 59, 500});  // a second later, as the clock says
  engine->TimerNextTimer();
  // The tick at 10:14:59.500 leaves 500 ms, which the title shows as 0 min 0 s because only whole
  // seconds are shown.
  EXPECT_EQ(display_.Title(),
            "Тальвер (V 5.0.0.10 от 07.10.2019).  До новой загрузки данных: 0мин 0с");
  EXPECT_TRUE(timers_.timerNext);
  clock_.Set(DateTime{{2019, 10, 7}, 10, 15, 0, 0});
  engine->TimerNextTimer();  // runs out: offline, so no cycle; armed for 11:15
  EXPECT_TRUE(timers_.timerNext);
  // Run out at exactly 10:15:00, the schedule is re-armed for the next quarter past, 11:15, which
  // is 60 minutes away.
  EXPECT_EQ(engine->NextRunCountdown(), 60 * 60 * 1000);
}

TEST_F(EngineTest, ExitEmptiesStormPurgesAndWritesTheClosingLine) {
  const auto file = sandbox_.CreateDatabaseFile();
  {
    Database db(file);
    db.Execute("INSERT INTO STORM (Data, UT, Hap) VALUES ('2019-10-07', 3, 7)");
    // With the clock on 07.10.2019 the exit purges rows older than 07.09.2019, so the 6 September
    // row goes and the 7 September row stays.
    db.EnsureDayRow("WarsawFoF2", {2019, 9, 6});
    db.EnsureDayRow("WarsawFoF2", {2019, 9, 7});
  }
  WriteSettings("[INET]\nOnline=0\n");
  auto engine = MakeEngine();
  ASSERT_EQ(engine->FormCreate(), StartUp::Ready);
  engine->ExitSequence();
  Database db(file);
  EXPECT_EQ(testing::RowCount(db, "STORM"), 0);
  EXPECT_EQ(testing::RowCount(db, "WarsawFoF2"), 1);
  EXPECT_EQ(JournalTexts().back(), " ЗАКРЫТИЕ ПРОГРАММЫ.");
}

// Every address but the GIRO one refuses at once, so a cycle runs through to its end.
std::string NothingAnswers(const std::string& giro = "http://127.0.0.1:1/g") {
  // Every source listed here uses port 1 on the loopback address, so each connection fails at
  // once. The Giro address is a parameter so that a test can point it at a live local server.
  return "[URL]\nGiro=" + giro +
         "\nLists=ftp://127.0.0.1:1/pub/lists/iono_day/\nDSD=ftp://127.0.0.1:1/pub/DSD.txt\n"
         "AK=ftp://127.0.0.1:1/pub/AK.txt\nMoscow=http://127.0.0.1:1/m/\n"
         "Novosibirsk=http://127.0.0.1:1/n/\nRim=http://127.0.0.1:1/r/\n"
         "Praga=http://127.0.0.1:1/p/\nSwpcText=http://127.0.0.1:1/t/\n"
         "[FTP]\nHost=127.0.0.1\nPort=1\n";
}

// A server that is never stopped still purges: in the first cycle after each local midnight, with
// the exit's cut-off, and says how many rows went.
TEST_F(EngineTest, TheFirstCycleAfterEachLocalMidnightPurges) {
  const auto file = sandbox_.CreateDatabaseFile();
  {
    Database db(file);
    db.EnsureDayRow("WarsawFoF2", {2019, 9, 6});
    db.EnsureDayRow("WarsawFoF2", {2019, 9, 7});
    db.EnsureDayRow("WarsawFoF2", {2019, 9, 8});
  }
  WriteSettings("[INET]\nOnline=1\n" + NothingAnswers());
  auto engine = MakeEngine();
  ASSERT_EQ(engine->FormCreate(), StartUp::Ready);
  // Collects the journal lines that report deleted rows, so that a purge can be counted without
  // the other cycle lines.
  const auto purgeLines = [this] {
    std::vector<std::string> lines;
    for (const auto& text : JournalTexts()) {
      if (text.find("Удалены записи") != std::string::npos) {
        lines.push_back(text);
      }
    }
    return lines;
  };
  engine->LoadINI();  // the day the server started: its last exit purged
  EXPECT_TRUE(purgeLines().empty());

  clock_.Set(DateTime{{2019, 10, 9}, 0, 15, 0, 0});  // two midnights later
  engine->LoadINI();
  clock_.Set(DateTime{{2019, 10, 9}, 23, 15, 0, 0});
  engine->LoadINI();  // the same local day: no second purge
  // On 09.10.2019 the cut-off is 09.09.2019, so all three September rows (the 6th, 7th and 8th)
  // are removed, and the purge line counts 3.
  EXPECT_EQ(purgeLines(), std::vector<std::string>{" Удалены записи старше 09.09.2019: 3 строк."});
  Database db(file);
  EXPECT_EQ(testing::RowCount(db, "WarsawFoF2"), 0);
}

TEST_F(EngineTest, ADatabaseLackingTablesStartsAndNamesThem) {
  {
    Database db(sandbox_.CreateDatabaseFile());
    // Dropping one table leaves the database otherwise valid. FormCreate still returns Ready and
    // starts the first cycle, and the journal names the missing table.
    db.Execute("DROP TABLE PragafoEp");
  }
  WriteSettings("[INET]\nOnline=1\n");
  auto engine = MakeEngine();
  ASSERT_EQ(engine->FormCreate(), StartUp::Ready);
  EXPECT_EQ(JournalTexts().back(),
            " В базе нет таблиц: PragafoEp. Их значения не записываются (talver "
            "--upgrade-database).");
  EXPECT_EQ(timers_.firstCycles, 1);
}

TEST_F(EngineTest, AWorkingFolderThatCannotBeMadeEndsTheStartUp) {
  sandbox_.CreateDatabaseFile();
  WriteSettings("[INET]\nOnline=1\nPassive=1\n");
  // A plain file named Tmp stands where the working folder must be created. Startup stops there,
  // before the passive mode is shown and before any message box.
  sandbox_.Write("Tmp", "a file where the folder should be");
  auto engine = MakeEngine();
  EXPECT_EQ(engine->FormCreate(), StartUp::NoWorkingFolder);
  EXPECT_EQ(timers_.firstCycles, 0);
  EXPECT_FALSE(display_.PassiveMode().has_value());
  EXPECT_TRUE(display_.Messages().empty());
}

TEST_F(EngineTest, SourcePickIsStoredAndJournalSizeShown) {
  sandbox_.CreateDatabaseFile();
  WriteSettings("[INET]\nOnline=0\n");
  auto engine = MakeEngine();
  ASSERT_EQ(engine->FormCreate(), StartUp::Ready);
  const int labelsBefore = display_.LabelChanges();
  // The pick is written to the settings file whatever it is. For index 23 the on-screen label
  // count stays the same, while index 4 shows the no-data text.
  engine->cmbIstDanClick(23);
  EXPECT_EQ(Settings(sandbox_ / "talver.INI").Read("BDIONO", "IstDan"), "23");
  EXPECT_EQ(display_.LabelChanges(), labelsBefore);  // a blank entry changes nothing on screen
  engine->cmbIstDanClick(4);
  EXPECT_EQ(display_.Label("lbDanny").text, "Нет данных.");
  // The journal size label must report the current byte size of Log.txt and become visible.
  // Clearing then leaves the file at 0 bytes.
  engine->btnSizeClick();
  const auto label = display_.Label("LogSize");
  EXPECT_EQ(label.text,
            "Размер журнала " + std::to_string(FileSizeBytes(sandbox_ / "Log.txt")) + " байт");
  EXPECT_EQ(label.visible, true);
  engine->btnClearClick();
  EXPECT_EQ(FileSizeBytes(sandbox_ / "Log.txt"), 0);
}

// A station a user added: listed after the catalogue's entries, fetched from the GIRO database,
// and, picked in the list, assessed and charted like any other.
TEST_F(EngineTest, AnAddedStationIsListedFetchedAssessedAndCharted) {
  const auto database = sandbox_.CreateDatabaseFile();
  const std::string stations = "WP937:Wallops";
  // Upgrading with the parsed station list adds the tables for the station WP937, so the engine
  // can store what it fetches for it.
  UpgradeDatabase(database, ReadAddedStations(stations).stations);
  sandbox_.Write(
      "www/fastchar.json",
      R"({"WP937": {"soundings": [["2019-10-07T09:58:00.000Z", 100, {"foF2": "8.250"}]]}})");
  testing::HttpServer server(sandbox_ / "www");
  // IstDan=25 selects the added station, which comes after the catalogue's 25 entries (indices 0
  // to 24).
  WriteSettings("[INET]\nOnline=1\n[BDIONO]\nIstDan=25\n[GIRO]\nStations=" + stations + "\n" +
                NothingAnswers(server.Url("/fastchar/getbest")));
  auto engine = MakeEngine();
  ASSERT_EQ(engine->FormCreate(), StartUp::Ready);
  const auto list = display_.SourceList();
  ASSERT_EQ(list.size(), 26u);
  EXPECT_EQ(list[25], "Wallops (GIRO WP937)");
  EXPECT_EQ(display_.SelectedSource(), 25);

  engine->LoadINI();
  // The sounding at 09:58 UT is reported as data current at 10:00, and its foF2 of 8.250 lands in
  // the chart at hour 10.
  EXPECT_EQ(display_.Label("lbDanny").text, "Данные актуальны на 10:00 07.10.2019");
  const auto chart = display_.Chart();
  ASSERT_TRUE(chart.has_value());
  EXPECT_EQ(chart->caption, "Wallops (GIRO WP937)");
  EXPECT_EQ(chart->values[10], 8.25);
  const auto rows = display_.Sources();
  // The sources view has 24 rows, with the added station last, and its outcome covers 1 hour.
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_EQ(rows.back().caption, "Wallops (GIRO WP937)");
  ASSERT_TRUE(rows.back().outcome.has_value());
  EXPECT_EQ(rows.back().outcome->hours, 1);
}

}  // namespace
}  // namespace talver
