/*
 * Drives the collector server. FormCreate runs start-up in a fixed order: settings, database,
 * acquisition, status file, journal, internet check, collector election, working folder and
 * sources view. After that, the host's timers call TimerNextTimer, TimerInetTimer,
 * TimerLoadINITimer and TimerMemoTimer. Cycles run through LoadINI and RunCycleSteps, which refuse
 * to run twice at once, and each step is wrapped in Guarded so its error is logged and the next
 * step still runs. Where collectors share a database, an Election decides which one is active; a
 * standby runs no cycle. What the engine shows is kept in snapshot_ for the board, and the last
 * outcome of each source goes to the status file.
 */
#include "engine/Engine.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

#include "assessment/Freshness.h"
#include "assessment/SourceList.h"
#include "assessment/SourcesOverview.h"
#include "common/Files.h"
#include "common/Text.h"
#include "db/Collectors.h"
#include "db/Database.h"
#include "db/Purge.h"
#include "db/SpaceWeather.h"
#include "db/SqlConnection.h"
#include "engine/Internet.h"
#include "engine/Schedule.h"
#include "net/Fetcher.h"
#include "sources/Acquisition.h"
#include "sources/Walk.h"
#include "sources/swpc/Storm.h"

namespace talver {

namespace {

// RamClean: hands the memory the cycle freed back to the system, between sources.
void RamClean() {
  // glibc call; a pad of 0 keeps no spare free memory at the top of the heap.
  malloc_trim(0);
}

// [INET] Connections (transfers per host at once, 1 for one file after the other),
// TransferTimeout (seconds for a whole transfer) and CAFile.
FetchOptions FetchOptionsOf(const Config& config) {
  FetchOptions options;
  options.connectionsPerHost = config.inet.connections;
  // Seconds to milliseconds in a long, e.g. 120 s gives 120000.
  options.transferTimeoutMs = static_cast<long>(config.inet.transferTimeoutSeconds) * 1000;
  options.caFile = config.inet.caFile;
  return options;
}

}  // namespace

// Members are built in declaration order: snapshot_ before shown_, which display_ then refers to,
// so every display call passes through the snapshot. ownFetcher_ is made only when no fetcher is
// given and must come before fetcher_, which reads it.
Engine::Engine(EngineOptions options, Display& display, const Clock& clock, EngineTimers& timers)
    : options_(std::move(options)),
      shown_(display, snapshot_),
      display_(shown_),
      clock_(clock),
      timers_(timers),
      settings_(SettingsFileIn(options_.programFolder)),
      journal_(clock),
      ownFetcher_(options_.fetcher ? nullptr : MakeCurlFetcher()),
      fetcher_(options_.fetcher ? options_.fetcher : ownFetcher_.get()) {}

Engine::~Engine() = default;

bool Engine::DatabaseOpen() const {
  return database_ != nullptr;
}

// Empty gives programFolder/dbPrognoz.sqlite. A relative "data/x.sqlite" gives
// programFolder/data/x.sqlite, and an absolute path or a server location is kept as is.
std::filesystem::path DatabasePathIn(const Config& config,
                                     const std::filesystem::path& programFolder) {
  const std::filesystem::path configured(config.bdiono.database);
  if (configured.empty()) {
    return programFolder / "dbPrognoz.sqlite";
  }
  if (IsPostgresLocation(configured.string())) {
    return configured;  // a database server, not a file
  }
  return configured.is_absolute() ? configured : programFolder / configured;
}

// Where the database keeps positions, they replace the file's. insert(...).second is true only the
// first time, so each out-of-limit key is named once per process.
Config Engine::CurrentConfig() {
  Config config = ReadConfig(settings_);
  if (database_ && KeepsPositions(*database_)) {
    config.UsePositions(ReadPositions(*database_));
  }
  for (const std::string& key : config.outOfLimits) {
    if (namedKeys_.insert(key).second) {
      journal_.AddJournalLine(" -", " Параметр " + key + ".");
      display_.SetStatus("Параметр " + key + ".", Severity::Warning);
    }
  }
  return config;
}

// Never rethrows. After a stop request no step runs at all; a lost lock turns the engine into a
// standby, and other errors are logged with the step's name.
void Engine::Guarded(const std::string& step, const std::function<void()>& work) {
  if (stopRequested_) {
    return;
  }
  try {
    work();
  } catch (const SettingsError& error) {
    // Never a default in place of a key the file did not give: the step waits for the file.
    if (acquisition_) {
      // Goes through the acquisition, when it exists, so the same settings text is reported once.
      acquisition_->ReportOnce(error.what());
    } else {
      display_.LogDetail(error.what());
    }
  } catch (const std::exception& error) {
    display_.LogDetail("ошибка пропущена (" + step + "): " + error.what());
  } catch (const CycleStopped&) {
    display_.LogDetail("загрузка прервана (" + step + ")");
  } catch (const NoLongerActive&) {
    BecomeStandby("блокировка базы потеряна");
  } catch (...) {
    display_.LogDetail("ошибка пропущена (" + step + ")");
  }
}

StartUp Engine::FormCreate() {
  display_.ShowSolarIndices("");
  display_.SetBusyWarning(false);
  display_.ShowJournalSize("Размер журнала", false);
  display_.SetTitle(kDesignTitle);

  std::filesystem::path databasePath;
  int busyTimeoutMs = kDefaultBusyTimeoutMs;
  try {
    const Config config = ReadConfig(settings_);
    passiveMode_ = config.inet.passive;
    const AddedStations added = ReadAddedStations(config.giro.stations);
    added_ = added.stations;
    display_.ShowSourceList(SourceListCaptions(added_));
    const int listSize = kSourceListSize + static_cast<int>(added_.size());
    // An index past the list falls back to 0: with 10 built-in and 2 added sources, IstDan=15
    // selects source 0.
    const int index = config.bdiono.istDan < listSize ? config.bdiono.istDan : 0;
    selectedSource_ = index;
    display_.SetSelectedSource(index);
    databasePath = DatabasePathIn(config, options_.programFolder);
    busyTimeoutMs = config.bdiono.busyTimeoutSeconds * 1000;
  } catch (const SettingsReadError& error) {
    display_.ShowMessage({"", error.what(), MessageIcon::Error});
    return StartUp::UnreadableSettings;
  }

  try {
    database_ = std::make_unique<Database>(databasePath, busyTimeoutMs);
  } catch (const DatabaseOpenError& error) {
    display_.ShowMessage({"", error.what(), MessageIcon::Error});
    return StartUp::NoDatabase;
  }
  // The acquisition needs the open database, so it is made only here. The stop pointer shares the
  // engine's flag, so RequestStop reaches a running cycle.
  acquisition_ = std::make_unique<Acquisition>(options_.programFolder, settings_, journal_,
                                               display_, *database_, clock_, *fetcher_);
  acquisition_->stopRequested = &stopRequested_;

  outcomes_ = ReadStatusFile(StatusFileIn(options_.programFolder));
  lastPurge_ = clock_.NowLocal().date;  // the exit purged; the next midnight purges again
  OpenJournalAtStartup(journal_, options_.programFolder / "Log.txt");
  internetOnline_ = false;
  // Blocks start-up for options_.startupWait before the check.
  InetConnectProverka();
  AddOpeningLines(journal_);
  if (!database_->MissingTables().empty()) {
    std::string names;
    for (const auto& table : database_->MissingTables()) {
      names += (names.empty() ? "" : ", ") + table;
    }
    journal_.AddJournalLine(" -", " В базе нет таблиц: " + names +
                                      ". Их значения не записываются (talver --upgrade-database).");
  }
  bool joined = true;
  // JoinCollectors sets acquisition_->stillActive, so it must run after the acquisition exists. If
  // it throws, Guarded logs the error and joined stays true, so start-up goes on.
  Guarded("Collectors", [&] { joined = JoinCollectors(ReadConfig(settings_)); });
  if (!joined) {
    return StartUp::AnotherCollector;
  }
  Guarded("GIRO", [this] {
    for (const std::string& text : AddedStationsProblems(ReadConfig(settings_))) {
      journal_.AddJournalLine(" -", " " + text);
    }
  });

  try {
    FolderCreate();
  } catch (const std::exception& error) {
    // An unusable working folder ends the start-up here, as any escaped error would.
    display_.LogDetail(error.what());
    return StartUp::NoWorkingFolder;
  }
  display_.SetPassiveMode(passiveMode_ == "1");
  Guarded("ShowSources", [this] { ShowSources(); });
  // Online, the first cycle comes from TimerLoadINI; offline, the stored data are shown with a
  // warning instead.
  if (internetOnline_) {
    timers_.StartTimerLoadINI();
  } else {
    Guarded("StormInetOff", [this] {
      StormInetOff(*database_, display_, acquisition_->KiText);
      LastData(*database_, display_, selectedSource_, clock_, added_);
      display_.SetStatus("Данные базы неактуальны! Подключите Интернет!!");
    });
  }
  TimeNextZapusk();
  // Published before the listener starts, so its readers see the start-up state.
  PublishSnapshot();
  if (options_.startListener) {
    Guarded("Listen", [this] {
      for (const std::string& text : options_.startListener(ReadConfig(settings_))) {
        journal_.AddJournalLine(" -", " " + text);
      }
    });
  }
  return StartUp::Ready;
}

void Engine::ShowInternetState() {
  display_.SetInternetState(internetOnline_);
}

void Engine::InetConnectProverka() {
  std::this_thread::sleep_for(options_.startupWait);
  bool connected = false;
  // A check that throws leaves connected false, which counts as offline.
  Guarded("InetConnectProverka", [&] { connected = InetConnected(ReadConfig(settings_)); });
  if (connected) {
    internetOnline_ = true;
    journal_.AddJournalLine(" -", " ИНТЕРНЕТ ПОДКЛЮЧЕН!");
  } else {
    internetOnline_ = false;
    SetScheduleRunning(false);
    journal_.AddJournalLine(" -", " НЕТ СОЕДИНЕНИЯ С ИНТЕРНЕТОМ.");
  }
  ShowInternetState();
  timers_.SetTimerInet(kInetFirstCheckMs);
}

void Engine::FolderCreate() {
  const auto tmp = options_.programFolder / "Tmp";
  std::error_code error;
  // The error_code overload does not throw; whether the folder exists afterwards decides the
  // outcome.
  std::filesystem::create_directories(tmp, error);
  if (!std::filesystem::is_directory(tmp)) {
    // The folder keeps its trailing separator, so the text shows it doubled.
    std::string folder = options_.programFolder.string();
    if (folder.empty() || folder.back() != '/') {
      folder += '/';
    }
    throw std::runtime_error("Не могу создать папку: " + folder + "/Tmp");
  }
}

void Engine::TimeNextZapusk() {
  const DateTime now = clock_.NowUtc();
  schedule_ = ArmSchedule(now, schedule_.lastRun);
  // The countdown is the due time minus now, e.g. due 30 s later gives 30000.
  nextRunCountdown_ = schedule_.due.MillisecondsSinceEpoch() - now.MillisecondsSinceEpoch();
  SetScheduleRunning(true);
}

void Engine::SetScheduleRunning(bool running) {
  scheduleRunning_ = running;
  timers_.SetTimerNext(running);
}

void Engine::TimerNextTimer() {
  // The election runs first on every tick, so a standby can take over between cycles.
  if (election_) {
    Guarded("Election", [this] { ElectionTick(); });
    if (!active_) {
      return;  // a standby runs no cycle
    }
  }
  // The time left is read off the clock at every tick, never counted down by ticks.
  const DateTime now = clock_.NowUtc();
  const bool due = ScheduleTick(schedule_, now);
  nextRunCountdown_ = std::max<std::int64_t>(
      0, schedule_.due.MillisecondsSinceEpoch() - now.MillisecondsSinceEpoch());
  display_.SetTitle(CountdownTitle(nextRunCountdown_));
  if (!due) {
    return;
  }
  // The countdown is off during the cycle and re-armed from the clock after it, even when offline
  // and no cycle ran.
  SetScheduleRunning(false);
  if (internetOnline_) {
    LoadINI();
  }
  display_.SetBusyWarning(false);
  TimeNextZapusk();
}

void Engine::TimerLoadINITimer() {
  // The host starts this timer once, after a ready start-up.
  std::this_thread::sleep_for(options_.firstCycleWait);
  LoadINI();
}

void Engine::TimerInetTimer() {
  if (InetConnected(ReadConfig(settings_))) {
    internetOnline_ = true;
    ShowInternetState();
    display_.SetStatus("Ожидание загрузки..");
    timers_.SetTimerInet(kInetOnlineMs);
    // The countdown is re-armed only if it was stopped, so a running countdown keeps its due time.
    if (!scheduleRunning_) {
      TimeNextZapusk();  // back online: armed from the clock
    }
  } else {
    internetOnline_ = false;
    SetScheduleRunning(false);
    ShowInternetState();
    display_.SetTitle(kOfflineTitle);
    timers_.SetTimerInet(kInetOfflineMs);
  }
}

void Engine::TimerMemoTimer() {
  RamClean();
}

void Engine::LoadINI() {
  if (!active_) {
    display_.SetStatus("Резерв: " + ActiveCollectorText() + ".");
    return;
  }
  // exchange returns the previous value, so a second request while a cycle runs, from any thread,
  // is refused. Finished clears the flag on every later return and on an exception.
  if (cycleRunning_.exchange(true)) {
    display_.SetStatus(kCycleRefusedText);
    return;
  }
  struct Finished {
    std::atomic<bool>& flag;
    ~Finished() { flag = false; }
  } finished{cycleRunning_};
  // Null only when start-up ended before the acquisition was made.
  if (!acquisition_) {
    return;
  }
  // Tmp is emptied even when the checks below then skip the cycle.
  TmpClean(options_.programFolder);
  if (!internetOnline_ || stopRequested_) {
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  snapshot_.cycleRunning = true;
  PublishSnapshot();
  RunCycleSteps();
  snapshot_.cycleRunning = false;
  snapshot_.lastCycleEndMs = clock_.NowUtc().MillisecondsSinceEpoch();
  // The duration comes from the steady clock, in seconds, while the end time comes from the UTC
  // wall clock.
  snapshot_.cycles.Observe(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  PublishSnapshot();
}

void Engine::RunCycleSteps() {
  Acquisition& acquisition = *acquisition_;
  acquisition.internetOnline = internetOnline_;
  acquisition.BeginCycle();
  std::optional<CyclePlan> plan;
  // The settings are read again for each cycle. If this step fails, plan stays empty and no walk
  // runs, but the steps after the loop still do.
  Guarded("LoadINI", [&] {
    const Config config = CurrentConfig();
    acquisition.config = config;
    const FetchOptions fetch = FetchOptionsOf(config);
    acquisition.files.Begin(fetch);
    std::vector<const Station*> usable;
    for (const std::string& text : AddedStationsProblems(config, &usable)) {
      acquisition.ReportOnce(text);
    }
    plan = PlanCycle(config, clock_.NowUtc(), database_.get(), usable);
    // With more than one connection per host, every file of the cycle is fetched ahead of its
    // turn; each is still applied in its turn.
    if (fetch.connectionsPerHost > 1) {
      // Up to 48 files are read ahead at once; for the host whose file comes next, at most twice
      // its connections, e.g. 3 connections allow 6.
      acquisition.files.Plan(plan->Requests(), kReadAheadFiles,
                             2 * static_cast<std::size_t>(fetch.connectionsPerHost));
    }
  });

  display_.SetBusyWarning(true);
  journal_.AddJournalLine("", "");
  for (std::size_t i = 0; plan && i < plan->walks.size(); ++i) {
    Guarded(plan->walks[i].name, [&] { RunWalk(acquisition, *plan, i); });
    if (!active_) {
      break;  // another collector works now; the files fetched ahead are dropped below
    }
    // A group of walks (the SWPC products) is published whole, as one step of the cycle.
    const std::string& group = plan->walks[i].group;
    // For walks grouped "", "swpc", "swpc", "", outcomes are published after walks 0, 2 and 3.
    if (group.empty() || i + 1 == plan->walks.size() || plan->walks[i + 1].group != group) {
      PublishOutcomes();
    }
    if (i == 0) {
      display_.ClearTrace();  // the trace shows one cycle, from its second source on
    }
    RamClean();
  }
  // Drops what was fetched ahead but not applied, including after a break to standby.
  acquisition.files.Clear();
  Guarded("LastData", [this] { LastData(*database_, display_, selectedSource_, clock_, added_); });
  if (active_) {  // a collector that lost the database in the cycle leaves it to the other
    Guarded("btnClearDanClick", [this] { PurgeAfterMidnight(); });
  }
  RamClean();
  btnSizeClick();
  display_.SetBusyWarning(false);
  TmpClean(options_.programFolder);
}

std::vector<std::string> Engine::AddedStationsProblems(const Config& config,
                                                       std::vector<const Station*>* usable) {
  const AddedStations added = ReadAddedStations(config.giro.stations);
  if (added.stations != added_) {
    added_ = added.stations;
    display_.ShowSourceList(SourceListCaptions(added_));
  }
  std::vector<std::string> problems = added.refused;
  for (const Station* station : added.stations) {
    const std::vector<std::string> missing = database_->MissingForStation(*station);
    if (missing.empty()) {
      if (usable) {
        usable->push_back(station);
      }
      continue;
    }
    std::string names;
    for (const auto& name : missing) {
      names += (names.empty() ? "" : ", ") + name;
    }
    problems.push_back("Станция " + station->caption + " пропущена: в базе нет " + names +
                       " (talver --upgrade-database).");
  }
  return problems;
}

void Engine::PurgeAfterMidnight() {
  const CalendarDate today = clock_.NowLocal().date;
  // lastPurge_ starts at the start-up day, so the first purge comes after the next local midnight.
  if (lastPurge_ && *lastPurge_ == today) {
    return;
  }
  // Set before the purge, so a purge that throws is not tried again until the next day.
  lastPurge_ = today;
  const std::int64_t removed = btnClearDanClick(*database_, today, added_);
  journal_.AddJournalLine(" -", " Удалены записи старше " + PurgeCutOff(today).ShortText() + ": " +
                                    std::to_string(removed) + " строк.");
}

void Engine::PublishOutcomes() {
  // Take hands over the outcomes gathered since the last call. File counts add up per key in the
  // snapshot, while outcomes_ keeps only the latest outcome of each key.
  for (SourceOutcome& outcome : acquisition_->outcomes.Take()) {
    auto total = std::find_if(snapshot_.files.begin(), snapshot_.files.end(),
                              [&](const auto& counts) { return counts.first == outcome.key; });
    if (total == snapshot_.files.end()) {
      snapshot_.files.emplace_back(outcome.key, FileCounts{});
      total = std::prev(snapshot_.files.end());
    }
    total->second += outcome.files;
    const auto known = std::find_if(outcomes_.begin(), outcomes_.end(),
                                    [&](const SourceOutcome& o) { return o.key == outcome.key; });
    if (known != outcomes_.end()) {
      *known = std::move(outcome);
    } else {
      outcomes_.push_back(std::move(outcome));
    }
  }
  snapshot_.standby = election_ && !active_;
  snapshot_.activeCollector = snapshot_.standby ? ActiveCollectorText() : std::string();
  // Empty without an election, "резерв: …" for a standby and "активен" for the active collector.
  const std::string role = !election_          ? ""
                           : snapshot_.standby ? "резерв: " + snapshot_.activeCollector
                                               : "активен";
  const auto file = StatusFileIn(options_.programFolder);
  // A status file that cannot be written is reported once and logged; the sources view is still
  // redrawn.
  try {
    WriteStatusFile(file, outcomes_, role);
  } catch (const std::exception& error) {
    acquisition_->ReportOnce("Файл состояния " + file.string() + " недоступен для записи");
    display_.LogDetail(error.what());
  }
  Guarded("ShowSources", [this] { ShowSources(); });
  PublishSnapshot();
}

void Engine::PublishSnapshot() {
  if (options_.board) {
    // The outcomes are copied into the snapshot only when there is a board to publish to.
    snapshot_.outcomes = outcomes_;
    options_.board->Publish(snapshot_);
  }
}

void Engine::ShowSources() {
  display_.ShowSources(SourcesOverview(*database_, settings_, outcomes_, clock_.NowUtc()));
}

void Engine::btnZagruzIONOClick() {
  if (internetOnline_) {
    LoadINI();
  } else {
    display_.ShowMessage({"Тальвер", "Интернет отключен. Загрузка невозможна.", MessageIcon::None});
  }
}

void Engine::cmbIstDanClick(int index) {
  // The choice is stored before it is shown; without a database it is only stored.
  SaveSelectedSource(settings_, index);
  selectedSource_ = index;
  if (database_) {
    LastData(*database_, display_, selectedSource_, clock_, added_);
  }
}

void Engine::btnClearClick() {
  journal_.ClearJournal();
}

void Engine::btnSizeClick() {
  display_.ShowJournalSize(
      "Размер журнала " + std::to_string(FileSizeBytes(journal_.FileName())) + " байт", true);
}

void Engine::ReopenJournal() {
  if (!journal_.FileName().empty()) {
    // Setting the same name again makes the journal open its path anew.
    journal_.SetFileName(journal_.FileName());
  }
}

void Engine::ExitSequence() {
  // Only the active collector empties and purges: a standby leaves the shared tables alone.
  bool active = active_;
  // The lock is checked once more, since it may have been lost after the last election tick.
  if (election_ && active) {
    try {
      active = election_->StillLeads();
    } catch (const DatabaseError&) {
      active = false;  // nothing can be emptied on a server that does not answer anyway
    }
  }
  if (database_ && active) {
    EmptyStorm(*database_);
    btnClearDanClick(*database_, clock_.NowLocal().date, added_);
  }
  journal_.AddJournalLine(" -", " ЗАКРЫТИЕ ПРОГРАММЫ.");
}

bool Engine::JoinCollectors(const Config& config) {
  // Without kept positions there is no election and this collector stays active.
  if (!KeepsPositions(*database_)) {
    return true;
  }
  try {
    EnsureCollectorTables(*database_);
  } catch (const DatabaseError&) {
    EnsureCollectorTables(*database_);  // another collector made them at the same moment
  }
  const CollectorName self = CollectorName::OfThisProcess();
  election_ = std::make_unique<Election>(*database_, self);
  active_ = election_->TryLead();
  // The cycle asks this before each file; a database error turns the engine into a standby and is
  // rethrown to end the cycle.
  acquisition_->stillActive = [this] {
    try {
      return active_ && election_->StillLeads();
    } catch (const DatabaseError&) {
      // The connection is gone, and the lock with it: this file is not taken, for the
      // database's reason, and the cycle ends after it.
      BecomeStandby("соединение с базой потеряно");
      throw;
    }
  };
  if (!active_) {
    if (!config.bdiono.standby) {
      const auto other = election_->Active();
      const std::string text = "Другой сборщик уже работает с базой: " +
                               (other ? other->Text() : std::string("имя его неизвестно")) +
                               ". [BDIONO] Standby=0: запуск отменён.";
      journal_.AddJournalLine(" -", " " + text);
      display_.ShowMessage({"", text, MessageIcon::Error});
      return false;
    }
    journal_.AddJournalLine(" -", " Сборщик в резерве: " + ActiveCollectorText() + ".");
    ShowStandby();
    return true;
  }
  const DateTime now = clock_.NowUtc();
  election_->KeepCurrent(now);
  collectorRowRenewedMs_ = now.MillisecondsSinceEpoch();
  journal_.AddJournalLine(" -", " Сборщик активен: " + self.Text() + ".");
  // The first start on this database: the positions come over from talver.INI, once.
  if (ReadPositions(*database_).empty() && !config.files.empty()) {
    std::vector<std::pair<std::string, std::string>> positions(config.files.begin(),
                                                               config.files.end());
    // The positions are written in one transaction and committed together.
    Transaction transaction(*database_);
    WritePositions(*database_, positions, now);
    transaction.Commit();
    journal_.AddJournalLine(" -", " Позиции станций перенесены из talver.INI в базу данных: " +
                                      std::to_string(positions.size()) + ".");
  }
  return true;
}

// The active collector checks its lock, treating a database error as losing it, and renews its row
// every 10000 ms. A standby tries for the lock only 5000 ms after it stopped being active; one
// that started as a standby has standbySinceMs_ 0, so it tries on its first tick.
void Engine::ElectionTick() {
  const DateTime now = clock_.NowUtc();
  if (active_) {
    bool leads = false;
    try {
      leads = election_->StillLeads();
    } catch (const DatabaseError& error) {
      display_.LogDetail(error.what());  // the server is gone: so is the lock
    }
    if (!leads) {
      BecomeStandby("блокировка базы потеряна");
      return;
    }
    if (now.MillisecondsSinceEpoch() - collectorRowRenewedMs_ >= kCollectorRowRenewMs) {
      election_->KeepCurrent(now);
      collectorRowRenewedMs_ = now.MillisecondsSinceEpoch();
    }
    return;
  }
  if (now.MillisecondsSinceEpoch() - standbySinceMs_ < kRejoinAfterMs || !election_->TryLead()) {
    ShowStandby();
    return;
  }
  active_ = true;
  // Cleared so that a later standby spell shows its text even when it repeats the last one.
  shownStandby_.clear();
  election_->KeepCurrent(now);
  collectorRowRenewedMs_ = now.MillisecondsSinceEpoch();
  const std::string text = "Сборщик стал активным: " + CollectorName::OfThisProcess().Text() + ".";
  journal_.AddJournalLine(" -", " " + text);
  display_.SetStatus(text);
  PublishOutcomes();
  // The collector before may have stopped in the middle of a cycle: this one goes on at once.
  if (internetOnline_) {
    // A cycle starts here at once, without waiting for the countdown.
    LoadINI();
  }
}

void Engine::BecomeStandby(const std::string& why) {
  // Does nothing when already a standby, so standbySinceMs_ keeps the first time and the journal
  // gets one line.
  if (!active_) {
    return;
  }
  active_ = false;
  standbySinceMs_ = clock_.NowUtc().MillisecondsSinceEpoch();
  journal_.AddJournalLine(" -", " Сборщик перешёл в резерв: " + why + ".");
  ShowStandby();
}

std::string Engine::ActiveCollectorText() {
  // Without an election, or with no known active collector, the text falls back to "другой
  // сборщик".
  const auto active = election_ ? election_->Active() : std::nullopt;
  return "данные собирает " + (active ? active->Text() : std::string("другой сборщик"));
}

void Engine::ShowStandby() {
  if (active_) {
    return;
  }
  const std::string text = ActiveCollectorText();
  // Unchanged text is not shown again, so repeated ticks do not redraw the title or rewrite the
  // status file.
  if (text == shownStandby_) {
    return;
  }
  shownStandby_ = text;
  display_.SetTitle(std::string(kStandbyTitle) + text);
  display_.SetStatus("Резерв: " + text + ".");
  // Before the acquisition exists there are no outcomes to publish.
  if (acquisition_) {
    PublishOutcomes();  // status.json says it too
  }
}

}  // namespace talver
