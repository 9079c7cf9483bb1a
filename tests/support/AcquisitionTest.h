// A test fixture with what an acquisition step works with: a sandbox with a delivered
// database and an empty Tmp, the settings file, an active journal and a recording display.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "services/Config.h"
#include "sources/Acquisition.h"
#include "sources/Walk.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/Sandbox.h"

namespace talver::testing {

class AcquisitionTest : public ::testing::Test {
 protected:
  explicit AcquisitionTest(DateTime now)
      : db_(sandbox_.CreateDatabaseFile()),
        settings_(sandbox_ / "talver.INI"),
        clock_(now),
        acquisition_(sandbox_.Path(), settings_, journal_, display_, db_, clock_, *fetcher_) {
    std::filesystem::create_directories(sandbox_ / "Tmp");
    journal_.SetFileName(sandbox_ / "Log.txt");
    journal_.SetActive(true);
    acquisition_.internetOnline = true;
  }

  // Plans the cycle from the settings file, as the engine does, and runs the walks of the
  // sources `run` picks, in their order; with `ahead`, their files are fetched ahead first.
  template <typename Pick>
  void RunSources(Pick run, bool ahead = false) {
    const CyclePlan plan = PlanCycle(ReadConfig(settings_), clock_.NowUtc());
    if (ahead) {
      std::vector<FileRequest> requests;
      for (std::size_t i = 0; i < plan.walks.size(); ++i) {
        if (run(CycleSources()[i])) {
          for (const WalkFile& file : plan.walks[i].files) {
            if (!file.settled) {
              requests.push_back(file.request);
            }
          }
        }
      }
      acquisition_.files.Plan(requests, 48, 8);
    }
    for (std::size_t i = 0; i < plan.walks.size(); ++i) {
      if (run(CycleSources()[i])) {
        RunWalk(acquisition_, plan, i);
      }
    }
  }
  void RunSource(std::string_view key) {
    RunSources([key](const CycleSource& source) { return source.key == key; });
  }
  // The events of the files since the cycle began.
  const std::vector<FileEvent>& Events() const { return acquisition_.outcomes.Events(); }

  std::vector<std::string> JournalTexts() const {
    std::vector<std::string> texts;
    for (const auto& record : journal_.Records()) {
      texts.push_back(record.text);
    }
    return texts;
  }
  bool StatusShown(const std::string& text) const {
    const auto statuses = display_.Statuses();
    return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
  }

  Sandbox sandbox_;
  std::unique_ptr<Fetcher> fetcher_ = MakeCurlFetcher();
  Database db_;
  Settings settings_;
  FixedClock clock_;
  Journal journal_{clock_};
  RecordingDisplay display_;
  Acquisition acquisition_;
};

}  // namespace talver::testing
