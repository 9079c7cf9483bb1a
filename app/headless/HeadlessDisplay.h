// The Display of the service: each status text, message and label change becomes one line
// of the log, named after the window's control that shows it ("lbWolf: W = 0; SFI = 68").
#pragma once

#include <mutex>
#include <ostream>

#include "services/Display.h"

namespace talver {

class HeadlessDisplay final : public Display {
 public:
  explicit HeadlessDisplay(std::ostream& out) : out_(out) {}

  void SetStatus(std::string_view text) override;
  void SetProgress(std::int64_t, std::int64_t) override {}
  void SetInternetState(bool online) override;
  void SetTitle(std::string_view) override {}
  void SetBusyWarning(bool) override {}
  void ShowSolarIndices(std::string_view text) override;
  void ShowGeomagneticState(const GeomagneticView& view) override;
  void ShowFreshness(std::string_view text, std::optional<Colour> colour) override;
  void ShowIonosphereState(const IonosphereView& view) override;
  // The chart and the sources view are for the eye; `talver --status` prints the sources.
  void ShowFof2Chart(const Fof2ChartView&) override {}
  void ShowSources(const std::vector<SourceStateView>&) override {}
  void ShowJournalSize(std::string_view text, bool visible) override;
  void AddTraceLine(std::string_view) override {}
  void ClearTrace() override {}
  void ShowMessage(const MessageBox& box) override;
  void SetPassiveMode(bool) override {}
  void SetSelectedSource(int) override {}
  void LogDetail(std::string_view text) override;

 private:
  void Line(std::string_view text);
  void Labelled(std::string_view control, std::string_view text);

  std::ostream& out_;
  std::mutex mutex_;
  std::optional<bool> online_;
};

}  // namespace talver
