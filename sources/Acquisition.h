// What one acquisition cycle carries along its call chain: the services it works with and
// what the space-weather step keeps between cycles.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "common/Clock.h"
#include "common/Date.h"
#include "db/Database.h"
#include "net/Fetcher.h"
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

// Raised between two files when the program is closing.
class CycleStopped : public std::runtime_error {
 public:
  CycleStopped() : std::runtime_error("загрузка прервана: программа закрывается") {}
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

  // A new cycle with these transfer options: nothing of the last one is waiting.
  void BeginCycle(const FetchOptions& options) {
    fetch = options;
    files.Begin(options);
    reported_.clear();
  }

  // A fault that would repeat with every file (a settings file that cannot be written): in the
  // journal and on the status bar once per cycle.
  void ReportOnce(const std::string& text) {
    if (reported_.insert(text).second) {
      journal.AddJournalLine(" -", " " + text);
      display.SetStatus(text);
    }
  }

  // What became of a source's file, for the status file.
  void Outcome(const Station* station, OutcomeKind kind, const std::string& file,
               const std::string& reason = "") {
    if (station) {
      outcomes.Record(*station, kind, file, reason, clock.NowUtc().Text());
    }
  }
  void BeginSource(const Station& station, OutcomeKind kind = OutcomeKind::NothingDue,
                   const std::string& file = "") {
    outcomes.Begin(station, kind, file, clock.NowUtc().Text());
  }

  std::filesystem::path TmpFolder() const { return programFolder / "Tmp"; }
  void CheckStop() const {
    if (stopRequested && *stopRequested) {
      throw CycleStopped();
    }
  }

  std::filesystem::path programFolder;
  const Settings& settings;
  Journal& journal;
  Display& display;
  Database& database;
  const Clock& clock;
  FetchOptions fetch;
  Prefetch files;
  bool internetOnline = false;
  const std::atomic<bool>* stopRequested = nullptr;
  // The latest daily A index and the latest K index that is not -1, kept between cycles.
  std::string ApText;
  std::string KiText;
  ProgressBar progress;
  CycleOutcomes outcomes;

 private:
  std::set<std::string> reported_;
};

}  // namespace talver
