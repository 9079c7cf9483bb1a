// What became of each source's files in the cycle, as the walks report them; the engine hands
// it on to the status file after each source.
#pragma once

#include <string>
#include <vector>

#include "db/Catalogue.h"
#include "services/FileEvent.h"
#include "services/SourceStatus.h"

namespace talver {

class CycleOutcomes {
 public:
  // A source's walk begins: until a file says otherwise, this is its outcome.
  void Begin(const Station& station, OutcomeKind kind, const std::string& file,
             const std::string& at);
  // The event of one file of the source (none for a product of no station), in walk order: the
  // last one stands.
  void Record(const Station* station, const FileEvent& event, const std::string& reason,
              const std::string& at);
  // The sources recorded since the last call, which are forgotten here with their events.
  std::vector<SourceOutcome> Take();
  // The events since the last Take, in order.
  const std::vector<FileEvent>& Events() const { return events_; }

 private:
  SourceOutcome& Of(const Station& station);

  std::vector<SourceOutcome> outcomes_;
  std::vector<FileEvent> events_;
};

}  // namespace talver
