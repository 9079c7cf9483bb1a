// A Display that remembers what it was told, for tests.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "services/Display.h"

namespace talver::testing {

// A label as a widget would keep it: fields a call leaves empty keep what the label has.
struct LabelState {
  std::string text;
  std::optional<Colour> colour;
  std::optional<bool> visible;
};

// Records every call; the labels and the indicator are kept under the window's control names.
class RecordingDisplay final : public Display {
 public:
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

  std::vector<std::string> Statuses() const;
  std::vector<MessageBox> Messages() const;
  std::vector<std::string> TraceLines() const;
  // The last state of a label (text, colour, visibility merged as a widget would keep them).
  LabelState Label(const std::string& control) const;
  bool HasLabel(const std::string& control) const;
  int LabelChanges() const;
  std::string Title() const;
  struct Indicator {
    bool visible = false;
    Colour fill;
  };
  std::optional<Indicator> IndicatorState(const std::string& control) const;
  std::optional<bool> Online() const;
  std::optional<bool> PassiveMode() const;
  int SelectedSource() const;
  std::optional<Fof2ChartView> Chart() const;
  std::vector<SourceStateView> Sources() const;
  std::vector<std::string> SourceList() const;

 private:
  void SetLabel(const std::string& control, const LabelState& state);

  mutable std::mutex mutex_;
  std::vector<std::string> statuses_;
  std::vector<MessageBox> messages_;
  std::vector<std::string> trace_;
  std::map<std::string, LabelState> labels_;
  int labelChanges_ = 0;
  std::map<std::string, Indicator> indicators_;
  std::string title_;
  std::optional<bool> online_;
  std::optional<bool> passive_;
  int source_ = -1;
  std::optional<Fof2ChartView> chart_;
  std::vector<SourceStateView> sources_;
  std::vector<std::string> sourceList_;
};

}  // namespace talver::testing
