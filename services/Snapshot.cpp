/*
 * Implements the cycle-duration histogram, the mutex-guarded hand-off of the latest snapshot, and
 * a display wrapper that passes every call on to the shown display. SnapshotDisplay copies only
 * three things into the kept ServerSnapshot: the internet state, the solar indices and the
 * geomagnetic view. Every other call passes straight through. A snapshot filled this way can be
 * handed to Publish, and readers take it whole through Latest.
 */
#include "services/Snapshot.h"

namespace talver {

// Finds the first bound the duration does not exceed; a duration over every bound lands in the
// last bucket, index kBounds.size(). Example: 3 s passes 1 and stops at 5, so it goes to bucket 1.
// Exactly 5 s also goes to bucket 1, since the comparison is strict. 2000 s passes all nine bounds
// and goes to bucket 9.
void CycleDurations::Observe(double seconds) {
  std::size_t bucket = 0;
  while (bucket < kBounds.size() && seconds > kBounds[bucket]) {
    ++bucket;
  }
  ++buckets[bucket];
  sumSeconds += seconds;
  ++count;
}

void SnapshotBoard::Publish(ServerSnapshot snapshot) {
  // The shared object is built before the lock is taken, so the lock covers only the pointer swap.
  // A reader still holding the previous pointer keeps that snapshot alive and unchanged.
  auto next = std::make_shared<const ServerSnapshot>(std::move(snapshot));
  const std::lock_guard lock(mutex_);
  latest_ = std::move(next);
}

std::shared_ptr<const ServerSnapshot> SnapshotBoard::Latest() const {
  const std::lock_guard lock(mutex_);
  // Copies the pointer, not the snapshot, so the reader works on it outside the lock.
  return latest_;
}

void SnapshotDisplay::SetStatus(std::string_view text, Severity severity) {
  shown_.SetStatus(text, severity);
}
void SnapshotDisplay::SetProgress(std::int64_t position, std::int64_t maximum) {
  shown_.SetProgress(position, maximum);
}
void SnapshotDisplay::SetInternetState(bool online) {
  // The kept value is set before the call is passed on; setters that do not touch kept_ leave the
  // snapshot as it was.
  kept_.internetOnline = online;
  shown_.SetInternetState(online);
}
void SnapshotDisplay::SetTitle(std::string_view text) {
  shown_.SetTitle(text);
}
void SnapshotDisplay::SetBusyWarning(bool visible) {
  shown_.SetBusyWarning(visible);
}
void SnapshotDisplay::ShowSolarIndices(std::string_view text) {
  // Copied into a std::string, since the view may not outlive the call.
  kept_.solarIndices = std::string(text);
  shown_.ShowSolarIndices(text);
}
void SnapshotDisplay::ShowGeomagneticState(const GeomagneticView& view) {
  kept_.geomagnetic = view;
  shown_.ShowGeomagneticState(view);
}
void SnapshotDisplay::ShowFreshness(std::string_view text, std::optional<Colour> colour) {
  shown_.ShowFreshness(text, colour);
}
void SnapshotDisplay::ShowIonosphereState(const IonosphereView& view) {
  shown_.ShowIonosphereState(view);
}
void SnapshotDisplay::ShowFof2Chart(const Fof2ChartView& view) {
  shown_.ShowFof2Chart(view);
}
void SnapshotDisplay::ShowSources(const std::vector<SourceStateView>& rows) {
  shown_.ShowSources(rows);
}
void SnapshotDisplay::ShowJournalSize(std::string_view text, bool visible) {
  shown_.ShowJournalSize(text, visible);
}
void SnapshotDisplay::AddTraceLine(std::string_view line) {
  shown_.AddTraceLine(line);
}
void SnapshotDisplay::ClearTrace() {
  shown_.ClearTrace();
}
void SnapshotDisplay::ShowMessage(const MessageBox& box) {
  shown_.ShowMessage(box);
}
void SnapshotDisplay::SetPassiveMode(bool checked) {
  shown_.SetPassiveMode(checked);
}
void SnapshotDisplay::SetSelectedSource(int index) {
  shown_.SetSelectedSource(index);
}
void SnapshotDisplay::ShowSourceList(const std::vector<std::string>& captions) {
  shown_.ShowSourceList(captions);
}
void SnapshotDisplay::LogDetail(std::string_view text) {
  shown_.LogDetail(text);
}

}  // namespace talver
