// What the engine shows, as one value that readers in other threads (the web page, the metrics)
// take whole: the engine publishes a new one after each source and at a cycle's start and end,
// so a reader never waits for the engine and never sees half of a change.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/Display.h"
#include "services/SourceStatus.h"

namespace talver {

// How long cycles took, in the buckets of a histogram.
struct CycleDurations {
  // Upper bounds in seconds; a last bucket takes the longer ones.
  static constexpr std::array<double, 9> kBounds{1, 5, 15, 30, 60, 120, 300, 600, 1800};

  std::array<std::int64_t, kBounds.size() + 1> buckets{};  // each cycle in one bucket
  double sumSeconds = 0;
  std::int64_t count = 0;

  void Observe(double seconds);
};

struct ServerSnapshot {
  std::vector<SourceOutcome> outcomes;  // as status.json keeps them
  // Every file since the server started, by source key.
  std::vector<std::pair<std::string, FileCounts>> files;
  std::optional<GeomagneticView> geomagnetic;  // none until a cycle showed it
  std::string solarIndices;                    // "W = …; SFI = …"; empty until shown
  bool internetOnline = false;
  bool cycleRunning = false;
  // Another collector sharing the database is the active one; this one runs no cycle.
  bool standby = false;
  std::string activeCollector;      // while standby: "данные собирает host (pid N)"
  std::int64_t lastCycleEndMs = 0;  // UTC, milliseconds since the epoch; 0: none yet
  CycleDurations cycles;
};

// The latest snapshot, handed between threads.
class SnapshotBoard {
 public:
  void Publish(ServerSnapshot snapshot);
  // The latest one; an empty snapshot before the first.
  std::shared_ptr<const ServerSnapshot> Latest() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const ServerSnapshot> latest_ = std::make_shared<const ServerSnapshot>();
};

// A display that passes every call on and keeps what a snapshot shows of it (the geomagnetic
// line, the solar indices), since the engine computes them only as it shows them.
class SnapshotDisplay final : public Display {
 public:
  SnapshotDisplay(Display& shown, ServerSnapshot& kept) : shown_(shown), kept_(kept) {}

  void SetStatus(std::string_view text, Severity severity) override;
  void SetProgress(std::int64_t position, std::int64_t maximum) override;
  void SetInternetState(bool online) override;
  void SetTitle(std::string_view text) override;
  void SetBusyWarning(bool visible) override;
  void ShowSolarIndices(std::string_view text) override;
  void ShowGeomagneticState(const GeomagneticView& view) override;
  void ShowFreshness(std::string_view text, std::optional<Colour> colour) override;
  void ShowIonosphereState(const IonosphereView& view) override;
  void ShowFof2Chart(const Fof2ChartView& view) override;
  void ShowSources(const std::vector<SourceStateView>& rows) override;
  void ShowJournalSize(std::string_view text, bool visible) override;
  void AddTraceLine(std::string_view line) override;
  void ClearTrace() override;
  void ShowMessage(const MessageBox& box) override;
  void SetPassiveMode(bool checked) override;
  void SetSelectedSource(int index) override;
  void ShowSourceList(const std::vector<std::string>& captions) override;
  void LogDetail(std::string_view text) override;

 private:
  Display& shown_;
  ServerSnapshot& kept_;
};

}  // namespace talver
