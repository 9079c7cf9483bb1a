/*
 * Keeps one cycle's record of what became of each source: the latest outcome per station key, plus
 * the list of every file event. Begin resets a station's outcome when its walk starts. Record
 * overwrites that outcome with each file event in walk order and adds to its counts. Take hands
 * the outcomes out and clears both lists.
 */
#include "sources/Outcomes.h"

#include <utility>

namespace talver {

// Linear search by station key. A station not yet seen gets a new outcome appended, and that
// append can invalidate references returned by earlier calls.
SourceOutcome& CycleOutcomes::Of(const Station& station) {
  for (auto& outcome : outcomes_) {
    if (outcome.key == station.key) {
      return outcome;
    }
  }
  SourceOutcome fresh;
  fresh.key = station.key;
  outcomes_.push_back(std::move(fresh));
  return outcomes_.back();
}

void CycleOutcomes::Begin(const Station& station, OutcomeKind kind, const std::string& file,
                          const std::string& at) {
  SourceOutcome& outcome = Of(station);
  // Replaces every field, so counts and hours from an earlier walk of the same station start again
  // at zero.
  outcome = {station.key, kind, file, "", 0, 0, at, {}};
}

void CycleOutcomes::Record(const Station* station, const FileEvent& event,
                           const std::string& reason, const std::string& at) {
  events_.push_back(event);
  if (!station) {
    return;
  }
  SourceOutcome& outcome = Of(*station);
  outcome.kind = event.kind;
  outcome.file = event.file;
  outcome.reason = reason;
  outcome.at = at;
  // Only files the server was actually asked for are counted; Skipped and unreachable-FTP events
  // arrive with asked false.
  if (event.asked) {
    outcome.files.Count(event.kind);
  }
  if (event.kind == OutcomeKind::Taken) {
    ++outcome.taken;
    outcome.hours += event.hours;
  }
}

std::vector<SourceOutcome> CycleOutcomes::Take() {
  events_.clear();
  return std::exchange(outcomes_, {});
}

}  // namespace talver
