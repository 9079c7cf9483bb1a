/*
 * Lays out the foF2 chart. HourRuns groups the hours that hold a value into unbroken runs, so a
 * missing hour breaks the line. ScaleOf picks a whole-megahertz axis tall enough for every value
 * and for the widest class band drawn about each median.
 */
#include "assessment/ChartShape.h"

#include <algorithm>
#include <cmath>

namespace talver {

std::vector<std::pair<int, int>> HourRuns(const std::array<std::optional<double>, 24>& values) {
  std::vector<std::pair<int, int>> runs;
  for (int hour = 0; hour < 24; ++hour) {
    if (!values[static_cast<std::size_t>(hour)]) {
      continue;
    }
    // A run grows only when this hour directly follows its last hour: values at 3, 4, 5 and 7 give
    // the runs (3,5) and (7,7).
    if (!runs.empty() && runs.back().second == hour - 1) {
      runs.back().second = hour;
    } else {
      runs.emplace_back(hour, hour);
    }
  }
  return runs;
}

ChartScale ScaleOf(const Fof2ChartView& view) {
  // Starting at 1 gives a view with no value a small axis: top 1 gives needed 2, step 1, ceiling
  // 2.
  double top = 1;
  double widest = 0;
  for (const ChartBand& band : kChartBands) {
    // Medians are scaled by the highest band bound, 1.35 with kChartBands as given, so the
    // outermost band fits on the axis.
    widest = std::max(widest, band.upper);
  }
  for (int hour = 0; hour < 24; ++hour) {
    const auto h = static_cast<std::size_t>(hour);
    if (view.medians[h]) {
      top = std::max(top, *view.medians[h] * widest);
    }
    if (view.values[h]) {
      top = std::max(top, *view.values[h]);
    }
  }
  // Whole megahertz, at most six steps of them, so the labels keep their room.
  const int needed = std::max(1, static_cast<int>(std::ceil(top * 1.05)));
  ChartScale scale;
  // Worked: a top of 13 gives needed = ceil(13.65) = 14, step = 19 / 6 = 3, and ceiling = 16 / 3 ×
  // 3 = 15.
  scale.step = (needed + 5) / 6;
  scale.ceiling = (needed + scale.step - 1) / scale.step * scale.step;
  return scale;
}

}  // namespace talver
