// The server's engine: start-up, the timers' events, the acquisition cycle and the exit
// sequence. It reaches the operator only through Display and knows no window toolkit; the
// timers themselves are kept by whoever hosts it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "engine/Schedule.h"
#include "services/Config.h"
#include "services/Display.h"
#include "services/Journal.h"
#include "services/Settings.h"
#include "services/Snapshot.h"
#include "services/SourceStatus.h"

namespace talver {

class Database;
class Election;
struct Station;
class Fetcher;
struct Acquisition;

// The timers of the engine, as the host keeps them.
class EngineTimers {
 public:
  virtual ~EngineTimers() = default;
  // TimerNext: the countdown step every 1000 ms.
  virtual void SetTimerNext(bool enabled) = 0;
  // TimerLoadINI: the first cycle, once, 2000 ms from now.
  virtual void StartTimerLoadINI() = 0;
  // TimerInet: the internet monitor, enabled with this interval.
  virtual void SetTimerInet(int intervalMs) = 0;
};

// Timers that never fire, for a single cycle.
class NoTimers final : public EngineTimers {
 public:
  void SetTimerNext(bool) override {}
  void StartTimerLoadINI() override {}
  void SetTimerInet(int) override {}
};

struct EngineOptions {
  // Folder of the settings, journal, Tmp and (by default) the database.
  std::filesystem::path programFolder;
  // The pause before the first internet check.
  std::chrono::milliseconds startupWait{5000};
  // The pause of the first-cycle timer before its cycle.
  std::chrono::milliseconds firstCycleWait{100};
  // The HTTP(S) transfers; the engine makes its own on libcurl when none is given.
  Fetcher* fetcher = nullptr;
  // Where the engine publishes what it shows, for readers in other threads; none: nowhere.
  SnapshotBoard* board = nullptr;
  // Started once the start-up is ready (the web page); what it returns goes to the journal.
  std::function<std::vector<std::string>(const Config&)> startListener;
};

// How many files a cycle fetches ahead of their turn at once; of the host whose file comes
// next, at most twice its connections (the rest keeps the other hosts busy).
inline constexpr std::size_t kReadAheadFiles = 48;

// The engine's timers (their events are the Timer…Timer methods), in milliseconds.
inline constexpr int kTimerNextMs = 1000;       // the countdown's step
inline constexpr int kTimerLoadINIMs = 2000;    // the first cycle after start-up
inline constexpr int kTimerMemoMs = 10000;      // memory handed back to the system
inline constexpr int kInetFirstCheckMs = 1000;  // the internet monitor's first look
inline constexpr int kInetOnlineMs = 60000;     // … then every minute while online
inline constexpr int kInetOfflineMs = 30000;    // … and every half minute while offline

// How the start-up sequence ended.
enum class StartUp {
  Ready,               // running: the timers start the cycles
  NoDatabase,          // the database cannot be opened; the D0CCAE0C message was shown
  NoWorkingFolder,     // the working folder Tmp cannot be made
  UnreadableSettings,  // talver.INI does not read back whole; its message was shown
  AnotherCollector,    // [BDIONO] Standby=0 and another collector is active on the database
};

// [BDIONO] Database: a PostgreSQL URI as it is, or a file relative to the data folder;
// dbPrognoz.sqlite there by default.
std::filesystem::path DatabasePathIn(const Config& config,
                                     const std::filesystem::path& programFolder);

inline constexpr const char* kCycleRefusedText =
    "Загрузка данных уже идёт: повторный запуск отклонён.";

// How often the active collector renews its row, so that a standby names it rightly.
inline constexpr int kCollectorRowRenewMs = 10000;
// How long a collector that lost the database waits before trying for the lock again, so that
// a standby that kept its connection takes over first.
inline constexpr int kRejoinAfterMs = 5000;

class Engine {
 public:
  Engine(EngineOptions options, Display& display, const Clock& clock, EngineTimers& timers);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // FormCreate: runs the start-up sequence. Unless Ready, the engine idles with its clocks but
  // never downloads.
  StartUp FormCreate();

  // LoadINI: runs one acquisition cycle. A request while one runs is refused.
  void LoadINI();

  // TimeNextZapusk: arms the countdown to the next HH:15 UTC.
  void TimeNextZapusk();
  // TimerNextTimer: one second of the countdown; at its end, a cycle.
  void TimerNextTimer();
  // TimerLoadINITimer: the first cycle, shortly after start-up.
  void TimerLoadINITimer();
  // TimerInetTimer: the internet monitor; while online it re-arms the countdown.
  void TimerInetTimer();
  // TimerMemoTimer: hands freed memory back to the system.
  void TimerMemoTimer();

  // btnZagruzIONOClick: the button "Загрузить ионосферные данные ": a cycle now, when online.
  void btnZagruzIONOClick();
  // cmbIstDanClick: a pick in the source list, stored and assessed.
  void cmbIstDanClick(int index);
  // btnClearClick: "Очистить журнал".
  void btnClearClick();
  // btnSizeClick: shows the journal size in LogSize.
  void btnSizeClick();
  // Exit: the storm table emptied, the retention purge, the closing journal line.
  void ExitSequence();
  // Log.txt read again from its path, as after a log rotation.
  void ReopenJournal();

  // Ends a running cycle at its next file and lets no further step run; from any thread.
  void RequestStop() { stopRequested_ = true; }

  bool CycleRunning() const { return cycleRunning_; }
  // False while another collector sharing the database is the active one.
  bool Active() const { return active_; }
  bool InternetOnline() const { return internetOnline_; }
  bool DatabaseOpen() const;
  int SelectedSource() const { return selectedSource_; }
  std::int64_t NextRunCountdown() const { return nextRunCountdown_; }
  const std::filesystem::path& ProgramFolder() const { return options_.programFolder; }
  const Journal& EventJournal() const { return journal_; }

 private:
  // Runs one step of an event; an error that escapes it is discarded, as at every event's
  // entry, and the next step goes on.
  void Guarded(const std::string& step, const std::function<void()>& work);
  // The settings as they read now; a key outside its limits is named in the journal once.
  Config CurrentConfig();
  // The stations a user added: what is wrong with their entries and with their tables; the
  // ones that can be read go to `usable`. The source list follows the settings.
  std::vector<std::string> AddedStationsProblems(const Config& config,
                                                 std::vector<const Station*>* usable = nullptr);
  // The retention purge while running: in the first cycle after each local midnight.
  void PurgeAfterMidnight();
  // TimerNext on or off, as the schedule runs or waits for the connection.
  void SetScheduleRunning(bool running);
  // InetConnectProverka: the internet check at start-up.
  void InetConnectProverka();
  // FolderCreate: makes the working folder Tmp.
  void FolderCreate();
  void ShowInternetState();
  void RunCycleSteps();
  // The outcomes of the sources that ran since the last call go to status.json, and the sources
  // view is drawn again.
  void PublishOutcomes();
  void ShowSources();
  // The snapshot to the board, when there is one.
  void PublishSnapshot();
  // Where collectors share the database: the election at start-up, the positions taken over
  // from talver.INI the first time. False when the start-up must end (Standby=0).
  bool JoinCollectors(const Config& config);
  // One tick of the election: a standby tries for the lock (and runs a cycle at once when it
  // gets it); the active one checks it still holds it and renews its row.
  void ElectionTick();
  // This collector stops working: another one holds, or may hold, the lock.
  void BecomeStandby(const std::string& why);
  // "данные собирает host (pid N)": the active collector, as a standby names it.
  std::string ActiveCollectorText();
  // The title and the status bar of a standby, when what they say changes.
  void ShowStandby();

  EngineOptions options_;
  ServerSnapshot snapshot_;  // what the engine last showed, published to options_.board
  SnapshotDisplay shown_;    // the host's display, seen through the snapshot
  Display& display_;
  const Clock& clock_;
  EngineTimers& timers_;
  Settings settings_;
  Journal journal_;
  std::unique_ptr<Fetcher> ownFetcher_;
  Fetcher* fetcher_;
  std::unique_ptr<Database> database_;
  std::unique_ptr<Acquisition> acquisition_;
  bool internetOnline_ = false;
  std::string passiveMode_;
  int selectedSource_ = 0;
  // The last outcome of every source that ran in a cycle, as status.json keeps them.
  std::vector<SourceOutcome> outcomes_;
  // The settings keys outside their limits already named in the journal.
  std::set<std::string> namedKeys_;
  // The stations a user added, as the settings last named them.
  std::vector<const Station*> added_;
  std::int64_t nextRunCountdown_ = 0;
  HourlySchedule schedule_;
  std::optional<CalendarDate> lastPurge_;  // the local day of the last purge
  bool scheduleRunning_ = false;           // TimerNext ticks
  std::unique_ptr<Election> election_;     // on PostgreSQL, where collectors may share it
  bool active_ = true;
  std::string shownStandby_;  // the active collector as a standby last showed it
  std::int64_t collectorRowRenewedMs_ = 0;
  std::int64_t standbySinceMs_ = 0;  // when this collector last stopped being the active one
  std::atomic<bool> cycleRunning_{false};
  std::atomic<bool> stopRequested_{false};
};

}  // namespace talver
