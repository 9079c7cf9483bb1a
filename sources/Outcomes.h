// What became of each source's files in the cycle, as the walks and the SWPC step report them;
// the engine hands it on to the status file after each source.
#pragma once

#include <string>
#include <vector>

#include "db/Catalogue.h"
#include "services/SourceStatus.h"

namespace talver {

class CycleOutcomes {
 public:
  // A source's step begins: until a file says otherwise, this is its outcome.
  void Begin(const Station& station, OutcomeKind kind, const std::string& file,
             const std::string& at);
  // The outcome of one file of the source, in walk order: the last one stands.
  void Record(const Station& station, OutcomeKind kind, const std::string& file,
              const std::string& reason, const std::string& at);
  // The sources recorded since the last call, which are forgotten here.
  std::vector<SourceOutcome> Take();

 private:
  SourceOutcome& Of(const Station& station);

  std::vector<SourceOutcome> outcomes_;
};

}  // namespace talver
