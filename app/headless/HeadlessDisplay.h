// The Display of the service: each status text, message and label change becomes one line
// of the log, in the words the window shows ("W = 0; SFI = 68"); a label with nothing to say
// gives no line. Written to the journal, a line carries its syslog level ("<4>" for a file not
// taken); every call tells the supervisor that the engine is alive.
#pragma once

#include <mutex>
#include <ostream>

#include "app/headless/ServiceNotifier.h"
#include "services/Display.h"

namespace talver {

enum class LogLevel { Error = 3, Warning = 4, Info = 6, Detail = 7 };

class HeadlessDisplay final : public Display {
 public:
  // `levelPrefixes`: each line starts with "<n>" for the journal. `notifier` may be null.
  HeadlessDisplay(std::ostream& out, bool levelPrefixes = false,
                  ServiceNotifier* notifier = nullptr)
      : out_(out), levelPrefixes_(levelPrefixes), notifier_(notifier) {}

  void SetStatus(std::string_view text, Severity severity) override;
  void SetProgress(std::int64_t, std::int64_t) override { Alive(); }
  void SetInternetState(bool online) override;
  void SetTitle(std::string_view) override { Alive(); }
  void SetBusyWarning(bool) override { Alive(); }
  void ShowSolarIndices(std::string_view text) override;
  void ShowGeomagneticState(const GeomagneticView& view) override;
  void ShowFreshness(std::string_view text, std::optional<Colour> colour) override;
  void ShowIonosphereState(const IonosphereView& view) override;
  // The chart is for the eye; the sources become the supervisor's status line (`talver
  // --status` prints them whole).
  void ShowFof2Chart(const Fof2ChartView&) override { Alive(); }
  void ShowSources(const std::vector<SourceStateView>& rows) override;
  void ShowJournalSize(std::string_view text, bool visible) override;
  void AddTraceLine(std::string_view) override { Alive(); }
  void ClearTrace() override { Alive(); }
  void ShowMessage(const MessageBox& box) override;
  void SetPassiveMode(bool) override { Alive(); }
  void SetSelectedSource(int) override { Alive(); }
  void LogDetail(std::string_view text) override;

  // A line of the service's own, outside the engine (start-up failures).
  void Log(LogLevel level, std::string_view text);

 private:
  void Alive();
  void Shown(std::string_view text);

  std::ostream& out_;
  const bool levelPrefixes_;
  ServiceNotifier* notifier_;
  std::mutex mutex_;
  std::optional<bool> online_;
};

// The supervisor's one-line summary of the sources: how many are fresh, and what the last
// cycle did.
std::string SourcesSummary(const std::vector<SourceStateView>& rows);

}  // namespace talver
