// What the foF2 chart draws around its points, for the window's chart and the web page's alike:
// the state panel's class bands about the median, the runs of hours that have a value, and the
// scale of whole megahertz.
#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "common/Colour.h"
#include "services/Display.h"

namespace talver {

struct ChartBand {
  double lower;  // as fractions of the median
  double upper;
  Colour colour;
  int alpha;         // of 255: pale, so that the lines stay readable
  const char* name;  // the legend's; empty for the second band of a pair
};

// The class bounds of the state panel: quiet within ±20 %, weak to ±25 %, moderate to ±35 %.
inline constexpr ChartBand kChartBands[] = {
    {0.80, 1.20, colours::kGreen, 45, "спокойное ±20%"},
    {1.20, 1.25, colours::kFuchsia, 40, "слабое возмущение"},
    {0.75, 0.80, colours::kFuchsia, 40, ""},
    {1.25, 1.35, colours::kPurple, 70, "умеренное возмущение"},
    {0.65, 0.75, colours::kPurple, 70, ""},
};

// Runs of hours that have a value, first and last, so that a missing hour leaves a gap.
std::vector<std::pair<int, int>> HourRuns(const std::array<std::optional<double>, 24>& values);

// The megahertz axis: from 0 to `ceiling`, in steps of `step`, at most six of them.
struct ChartScale {
  int ceiling = 1;
  int step = 1;
};
ChartScale ScaleOf(const Fof2ChartView& view);

}  // namespace talver
