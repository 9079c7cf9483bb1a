#include "engine/Engine.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

#include "assessment/Freshness.h"
#include "assessment/SourcesOverview.h"
#include "common/Files.h"
#include "common/Text.h"
#include "db/Database.h"
#include "db/Purge.h"
#include "db/SpaceWeather.h"
#include "db/SqlConnection.h"
#include "engine/Internet.h"
#include "engine/Schedule.h"
#include "net/Fetcher.h"
#include "sources/Acquisition.h"
#include "sources/parus/ParusCatchUp.h"
#include "sources/sao/SaoCatchUp.h"
#include "sources/swpc/Storm.h"
#include "sources/swpc/SwpcStep.h"

namespace talver {

namespace {

// Memory the cycle freed goes back to the system between sources.
void RamClean() {
  malloc_trim(0);
}

// [INET] Connections (transfers per host at once, 1 for one file after the other) and
// TransferTimeout (seconds for a whole transfer), CAFile; blank or unreadable: the defaults.
FetchOptions ReadFetchOptions(const Settings& settings) {
  FetchOptions options;
  int value = 0;
  if (ParseWholeNumber(settings.Read("INET", "Connections"), value) && value >= 1) {
    options.connectionsPerHost = std::min(value, 16);
  }
  if (ParseWholeNumber(settings.Read("INET", "TransferTimeout"), value) && value >= 1) {
    options.transferTimeoutMs = static_cast<long>(value) * 1000;
  }
  options.caFile = std::string(Trim(settings.Read("INET", "CAFile")));
  return options;
}

std::string BaseUrl(const Settings& settings, std::string_view key, std::string_view fallback) {
  std::string url(Trim(settings.ReadOr("URL", key, fallback)));
  if (!url.empty() && url.back() != '/') {
    url += '/';
  }
  return url;
}

}  // namespace

Engine::Engine(EngineOptions options, Display& display, const Clock& clock, EngineTimers& timers)
    : options_(std::move(options)),
      display_(display),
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

std::filesystem::path DatabasePathIn(const Settings& settings,
                                     const std::filesystem::path& programFolder) {
  const std::filesystem::path configured(Trim(settings.Read("BDIONO", "Database")));
  if (configured.empty()) {
    return programFolder / "dbPrognoz.sqlite";
  }
  if (IsPostgresLocation(configured.string())) {
    return configured;  // a database server, not a file
  }
  return configured.is_absolute() ? configured : programFolder / configured;
}

void Engine::Guarded(const char* step, const std::function<void()>& work) {
  if (stopRequested_) {
    return;
  }
  try {
    work();
  } catch (const SettingsError& error) {
    // Never a default in place of a key the file did not give: the step waits for the file.
    if (acquisition_) {
      acquisition_->ReportOnce(error.what());
    } else {
      display_.LogDetail(error.what());
    }
  } catch (const std::exception& error) {
    display_.LogDetail("ошибка пропущена (" + std::string(step) + "): " + error.what());
  } catch (...) {
    display_.LogDetail("ошибка пропущена (" + std::string(step) + ")");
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
    passiveMode_ = settings_.Read("INET", "Passive");
    int index = 0;
    if (!ParseWholeNumber(settings_.Read("BDIONO", "IstDan"), index) || index < 0 || index > 24) {
      index = 0;
    }
    selectedSource_ = index;
    display_.SetSelectedSource(index);
    databasePath = DatabasePathIn(settings_, options_.programFolder);
    int seconds = 0;
    if (ParseWholeNumber(settings_.Read("BDIONO", "BusyTimeout"), seconds) && seconds >= 0) {
      busyTimeoutMs = seconds * 1000;
    }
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
  acquisition_ = std::make_unique<Acquisition>(options_.programFolder, settings_, journal_,
                                               display_, *database_, clock_, *fetcher_);
  acquisition_->stopRequested = &stopRequested_;

  outcomes_ = ReadStatusFile(StatusFileIn(options_.programFolder));
  OpenJournalAtStartup(journal_, options_.programFolder / "Log.txt");
  internetOnline_ = false;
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

  try {
    FolderCreate();
  } catch (const std::exception& error) {
    // An unusable working folder ends the start-up here, as any escaped error would.
    display_.LogDetail(error.what());
    return StartUp::NoWorkingFolder;
  }
  display_.SetPassiveMode(passiveMode_ == "1");
  Guarded("ShowSources", [this] { ShowSources(); });
  if (internetOnline_) {
    timers_.StartTimerLoadINI();
  } else {
    Guarded("StormInetOff", [this] {
      StormInetOff(*database_, display_, acquisition_->KiText);
      LastData(*database_, display_, selectedSource_, clock_);
      display_.SetStatus("Данные базы неактуальны! Подключите Интернет!!");
    });
  }
  TimeNextZapusk();
  return StartUp::Ready;
}

void Engine::ShowInternetState() {
  display_.SetInternetState(internetOnline_);
}

void Engine::InetConnectProverka() {
  std::this_thread::sleep_for(options_.startupWait);
  if (InetConnected(settings_)) {
    internetOnline_ = true;
    journal_.AddJournalLine(" -", " ИНТЕРНЕТ ПОДКЛЮЧЕН!");
  } else {
    internetOnline_ = false;
    timers_.SetTimerNext(false);
    journal_.AddJournalLine(" -", " НЕТ СОЕДИНЕНИЯ С ИНТЕРНЕТОМ.");
  }
  ShowInternetState();
  timers_.SetTimerInet(1000);
}

void Engine::FolderCreate() {
  const auto tmp = options_.programFolder / "Tmp";
  std::error_code error;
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
  nextRunCountdown_ = talver::TimeNextZapusk(clock_.NowUtc());
  timers_.SetTimerNext(true);
}

void Engine::TimerNextTimer() {
  nextRunCountdown_ -= 1000;
  display_.SetTitle(CountdownTitle(nextRunCountdown_));
  if (nextRunCountdown_ > 0) {
    return;
  }
  timers_.SetTimerNext(false);
  if (internetOnline_) {
    LoadINI();
  }
  display_.SetBusyWarning(false);
  TimeNextZapusk();
}

void Engine::TimerLoadINITimer() {
  std::this_thread::sleep_for(options_.firstCycleWait);
  LoadINI();
}

void Engine::TimerInetTimer() {
  if (InetConnected(settings_)) {
    internetOnline_ = true;
    ShowInternetState();
    display_.SetStatus("Ожидание загрузки..");
    timers_.SetTimerInet(60000);
    TimeNextZapusk();
  } else {
    internetOnline_ = false;
    timers_.SetTimerNext(false);
    ShowInternetState();
    display_.SetTitle(kOfflineTitle);
    timers_.SetTimerInet(30000);
  }
}

void Engine::TimerMemoTimer() {
  RamClean();
}

void Engine::LoadINI() {
  if (cycleRunning_.exchange(true)) {
    display_.SetStatus(kCycleRefusedText);
    return;
  }
  struct Finished {
    std::atomic<bool>& flag;
    ~Finished() { flag = false; }
  } finished{cycleRunning_};
  if (!acquisition_) {
    return;
  }
  TmpClean(options_.programFolder);
  if (!internetOnline_ || stopRequested_) {
    return;
  }
  RunCycleSteps();
}

void Engine::RunCycleSteps() {
  Acquisition& acquisition = *acquisition_;
  acquisition.internetOnline = internetOnline_;
  const FetchOptions fetch = ReadFetchOptions(settings_);
  acquisition.BeginCycle(fetch);
  const auto baseUrl = [this](const Station& station) {
    return BaseUrl(settings_, station.web.urlKey, station.web.defaultUrl);
  };
  const SwpcEndpoints swpc = ReadSwpcEndpoints(settings_);
  const Station& prague = StationByKey(kPragueKey);

  // With more than one connection per host, every file of the cycle is fetched ahead of its
  // turn, the SWPC files on their own connection alongside; each is still applied in its turn.
  std::unique_ptr<SwpcPrefetch> swpcFiles;
  if (fetch.connectionsPerHost > 1) {
    Guarded("prefetch", [&] {
      std::vector<FileRequest> requests;
      const auto add = [&requests](std::vector<FileRequest> more) {
        requests.insert(requests.end(), std::make_move_iterator(more.begin()),
                        std::make_move_iterator(more.end()));
      };
      for (const std::string_view key : {kMoscowKey, kNovosibirskKey, kRomeKey}) {
        const Station& station = StationByKey(key);
        add(PlannedParusRequests(acquisition, station, baseUrl(station)));
      }
      add(PlannedSaoRequests(acquisition, prague, baseUrl(prague)));
      add(PlannedSwpcRequests(acquisition, swpc));
      acquisition.files.Plan(requests, kReadAheadFiles,
                             2 * static_cast<std::size_t>(fetch.connectionsPerHost));
      if (NeedsFtp(swpc)) {
        FtpOptions ftp;
        ftp.transferTimeoutMs = fetch.transferTimeoutMs;
        swpcFiles =
            std::make_unique<SwpcPrefetch>(swpc, acquisition.TmpFolder(), ftp, &stopRequested_);
      }
    });
  }

  display_.SetBusyWarning(true);
  journal_.AddJournalLine("", "");
  const auto parus = [&](std::string_view key) {
    const Station& station = StationByKey(key);
    Guarded(station.displayName.c_str(),
            [&] { CatchUpParusStation(acquisition, station, baseUrl(station)); });
    PublishOutcomes();
  };
  parus(kMoscowKey);
  display_.ClearTrace();
  parus(kNovosibirskKey);
  parus(kRomeKey);
  RamClean();
  Guarded(prague.displayName.c_str(), [&] { SAOFile(acquisition, prague, baseUrl(prague)); });
  PublishOutcomes();
  RamClean();
  Guarded("SWPC", [&] { LoadFileStorm(acquisition, swpc, swpcFiles.get()); });
  PublishOutcomes();
  acquisition.files.Clear();
  swpcFiles.reset();
  Guarded("LastData", [this] { LastData(*database_, display_, selectedSource_, clock_); });
  RamClean();
  btnSizeClick();
  display_.SetBusyWarning(false);
  TmpClean(options_.programFolder);
}

void Engine::PublishOutcomes() {
  for (SourceOutcome& outcome : acquisition_->outcomes.Take()) {
    const auto known = std::find_if(outcomes_.begin(), outcomes_.end(),
                                    [&](const SourceOutcome& o) { return o.key == outcome.key; });
    if (known != outcomes_.end()) {
      *known = std::move(outcome);
    } else {
      outcomes_.push_back(std::move(outcome));
    }
  }
  const auto file = StatusFileIn(options_.programFolder);
  try {
    WriteStatusFile(file, outcomes_);
  } catch (const std::exception& error) {
    acquisition_->ReportOnce("Файл состояния " + file.string() + " недоступен для записи");
    display_.LogDetail(error.what());
  }
  Guarded("ShowSources", [this] { ShowSources(); });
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
  settings_.Write("BDIONO", "IstDan", std::to_string(index));
  selectedSource_ = index;
  if (database_) {
    LastData(*database_, display_, selectedSource_, clock_);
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
    journal_.SetFileName(journal_.FileName());
  }
}

void Engine::ExitSequence() {
  if (database_) {
    EmptyStorm(*database_);
    btnClearDanClick(*database_, clock_.NowLocal().date);
  }
  journal_.AddJournalLine(" -", " ЗАКРЫТИЕ ПРОГРАММЫ.");
}

}  // namespace talver
