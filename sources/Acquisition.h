// What one acquisition cycle carries along its call chain: the services it works with and
// what the space-weather step keeps between cycles.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/Clock.h"
#include "common/Date.h"
#include "db/Database.h"
#include "net/Fetcher.h"
#include "services/Config.h"
#include "services/Display.h"
#include "services/Journal.h"
#include "services/Settings.h"
#include "sources/Outcomes.h"
#include "sources/Prefetch.h"

namespace talver {

// ProgressBar1 as the walks and transfers move it.
class ProgressBar {
 public:
  explicit ProgressBar(Display& display) : display_(display) {}
  void Set(std::int64_t position, std::int64_t maximum);
  void SetPosition(std::int64_t position) { Set(position, maximum_); }
  void Advance() { Set(position_ + 1, maximum_); }

 private:
  Display& display_;
  std::int64_t position_ = 0;
  std::int64_t maximum_ = 0;
};

// Raised between two files when the program is closing. It is no std::exception, so that no
// handler of a file's errors can take it for one and go on.
class CycleStopped {
 public:
  const char* what() const noexcept { return "загрузка прервана: программа закрывается"; }
};

// Raised before a file's work when another collector has become the active one: the cycle
// ends there, and the files fetched ahead are dropped unapplied. No std::exception either.
class NoLongerActive {
 public:
  const char* what() const noexcept { return "загрузка прервана: сборщик перешёл в резерв"; }
};

// The files never sent because their server stopped answering, counted by server and told
// once per server: " Сервер … не отвечает: пропущено N файлов.".
class SkippedFiles {
 public:
  void Count(const std::string& url);
  void Report(Journal& journal, Display& display);
  void Clear() { hosts_.clear(); }

 private:
  std::vector<std::pair<std::string, int>> hosts_;  // in the order they were first skipped
};

struct Acquisition {
  Acquisition(std::filesystem::path folder, const Settings& settingsFile, Journal& eventJournal,
              Display& screen, Database& db, const Clock& time, Fetcher& fetcher)
      : programFolder(std::move(folder)),
        settings(settingsFile),
        journal(eventJournal),
        display(screen),
        database(db),
        clock(time),
        files(fetcher, programFolder / "Tmp"),
        progress(screen) {}

  // A new cycle: nothing of the last one is waiting, and its transfers take these options.
  void BeginCycle(const FetchOptions& options = {}) {
    files.Begin(options);
    reported_.clear();
    ftpReached = false;
    ftpUnreachable.clear();
    skipped.Clear();
  }

  // A fault that would repeat with every file (a settings file that cannot be written): in the
  // journal and on the status bar once per cycle.
  void ReportOnce(const std::string& text) {
    if (reported_.insert(text).second) {
      journal.AddJournalLine(" -", " " + text);
      display.SetStatus(text, Severity::Warning);
    }
  }

  std::filesystem::path TmpFolder() const { return programFolder / "Tmp"; }
  void CheckStop() const {
    if (stopRequested && *stopRequested) {
      throw CycleStopped();
    }
  }
  void CheckLeading() const {
    if (stillActive && !stillActive()) {
      throw NoLongerActive();
    }
  }

  std::filesystem::path programFolder;
  const Settings& settings;
  Journal& journal;
  Display& display;
  Database& database;
  const Clock& clock;
  Config config;  // the settings as the cycle read them at its start
  Prefetch files;
  bool internetOnline = false;
  const std::atomic<bool>* stopRequested = nullptr;
  // Where collectors share the database: whether this one is still the active one.
  std::function<bool()> stillActive;
  // The latest daily A index and the latest K index that is not -1, kept between cycles.
  std::string ApText;
  std::string KiText;
  ProgressBar progress;
  CycleOutcomes outcomes;
  // This cycle: an FTP server answered a login; the FTP servers that could not be reached.
  bool ftpReached = false;
  std::set<std::string> ftpUnreachable;
  // Skipped files not yet told of (a group of walks tells them together).
  SkippedFiles skipped;

 private:
  std::set<std::string> reported_;
};

}  // namespace talver
