/*
 * Implements Display by storing each call's data in fields under one mutex, so the program's
 * threads can report while the test reads copies through the getters. Every label call goes
 * through SetLabel, which merges the new state into the label kept under its control name and
 * counts the change. Progress and busy-warning calls are accepted and dropped.
 */
#include "tests/support/RecordingDisplay.h"

namespace talver::testing {

void RecordingDisplay::SetStatus(std::string_view text, Severity) {
  const std::lock_guard lock(mutex_);
  statuses_.emplace_back(text);
}
// Ignored: no getter reports progress.
void RecordingDisplay::SetProgress(std::int64_t, std::int64_t) {}
void RecordingDisplay::SetInternetState(bool online) {
  const std::lock_guard lock(mutex_);
  online_ = online;
}
void RecordingDisplay::SetTitle(std::string_view text) {
  const std::lock_guard lock(mutex_);
  title_ = text;
}
void RecordingDisplay::SetBusyWarning(bool) {}
// Takes no lock: every caller already holds mutex_, and std::mutex is not recursive, so locking
// again would deadlock.
void RecordingDisplay::SetLabel(const std::string& control, const LabelState& state) {
  // Counts every call, even one that changes nothing.
  ++labelChanges_;
  LabelState& label = labels_[control];
  // The text is always replaced, even by an empty string. Colour and visibility change only when
  // the call gives one, so an earlier colour stays.
  label.text = state.text;
  if (state.colour) {
    label.colour = state.colour;
  }
  if (state.visible) {
    label.visible = state.visible;
  }
}
void RecordingDisplay::ShowSolarIndices(std::string_view text) {
  const std::lock_guard lock(mutex_);
  // The solar indices text goes to lbWolf, with colour and visibility left as they were.
  SetLabel("lbWolf", {std::string(text), std::nullopt, std::nullopt});
}
void RecordingDisplay::ShowGeomagneticState(const GeomagneticView& view) {
  const std::lock_guard lock(mutex_);
  SetLabel("lbAp", {view.index, std::nullopt, std::nullopt});
  // Only lbApSost takes the state's colour; lbAp keeps whatever colour it had.
  SetLabel("lbApSost", {view.state, view.stateColour, std::nullopt});
}
void RecordingDisplay::ShowFreshness(std::string_view text, std::optional<Colour> colour) {
  const std::lock_guard lock(mutex_);
  SetLabel("lbDanny", {std::string(text), colour, std::nullopt});
}
void RecordingDisplay::ShowIonosphereState(const IonosphereView& view) {
  const std::lock_guard lock(mutex_);
  SetLabel("Label16", {view.heading, std::nullopt, std::nullopt});
  // lbSostIono is always made visible. The shSost indicator is replaced whole, not merged.
  SetLabel("lbSostIono", {view.state, view.colour, true});
  indicators_["shSost"] = Indicator{view.indicatorShown, view.colour};
}
void RecordingDisplay::ShowJournalSize(std::string_view text, bool visible) {
  const std::lock_guard lock(mutex_);
  // `visible` is a plain bool here, so false is stored and hides the label instead of keeping the
  // old visibility.
  SetLabel("LogSize", {std::string(text), std::nullopt, visible});
}
void RecordingDisplay::AddTraceLine(std::string_view line) {
  const std::lock_guard lock(mutex_);
  trace_.emplace_back(line);
}
void RecordingDisplay::ClearTrace() {
  const std::lock_guard lock(mutex_);
  trace_.clear();
}
void RecordingDisplay::ShowMessage(const MessageBox& box) {
  const std::lock_guard lock(mutex_);
  messages_.push_back(box);
}
void RecordingDisplay::SetPassiveMode(bool checked) {
  const std::lock_guard lock(mutex_);
  passive_ = checked;
}
void RecordingDisplay::SetSelectedSource(int index) {
  const std::lock_guard lock(mutex_);
  source_ = index;
}

void RecordingDisplay::ShowSourceList(const std::vector<std::string>& captions) {
  const std::lock_guard lock(mutex_);
  sourceList_ = captions;
}

std::vector<std::string> RecordingDisplay::SourceList() const {
  const std::lock_guard lock(mutex_);
  return sourceList_;
}

// The getters return copies, so a test may keep them while the program goes on reporting.
std::vector<std::string> RecordingDisplay::Statuses() const {
  const std::lock_guard lock(mutex_);
  return statuses_;
}
std::vector<MessageBox> RecordingDisplay::Messages() const {
  const std::lock_guard lock(mutex_);
  return messages_;
}
std::vector<std::string> RecordingDisplay::TraceLines() const {
  const std::lock_guard lock(mutex_);
  return trace_;
}
// An unknown control gives an empty LabelState; HasLabel tells this apart from a label set to
// empty text.
LabelState RecordingDisplay::Label(const std::string& control) const {
  const std::lock_guard lock(mutex_);
  const auto found = labels_.find(control);
  return found == labels_.end() ? LabelState{} : found->second;
}
int RecordingDisplay::LabelChanges() const {
  const std::lock_guard lock(mutex_);
  return labelChanges_;
}
bool RecordingDisplay::HasLabel(const std::string& control) const {
  const std::lock_guard lock(mutex_);
  return labels_.count(control) != 0;
}
// nullopt until ShowIonosphereState has set shSost.
std::optional<RecordingDisplay::Indicator> RecordingDisplay::IndicatorState(
    const std::string& control) const {
  const std::lock_guard lock(mutex_);
  const auto found = indicators_.find(control);
  if (found == indicators_.end()) {
    return std::nullopt;
  }
  return found->second;
}
std::string RecordingDisplay::Title() const {
  const std::lock_guard lock(mutex_);
  return title_;
}
// nullopt until the first SetInternetState call, so a test can tell "never told" from false.
std::optional<bool> RecordingDisplay::Online() const {
  const std::lock_guard lock(mutex_);
  return online_;
}
std::optional<bool> RecordingDisplay::PassiveMode() const {
  const std::lock_guard lock(mutex_);
  return passive_;
}
// -1 until SetSelectedSource is called.
int RecordingDisplay::SelectedSource() const {
  const std::lock_guard lock(mutex_);
  return source_;
}

void RecordingDisplay::ShowFof2Chart(const Fof2ChartView& view) {
  const std::lock_guard lock(mutex_);
  chart_ = view;
}

void RecordingDisplay::ShowSources(const std::vector<SourceStateView>& rows) {
  const std::lock_guard lock(mutex_);
  sources_ = rows;
}

std::optional<Fof2ChartView> RecordingDisplay::Chart() const {
  const std::lock_guard lock(mutex_);
  return chart_;
}

std::vector<SourceStateView> RecordingDisplay::Sources() const {
  const std::lock_guard lock(mutex_);
  return sources_;
}

}  // namespace talver::testing
