// The foF2 chart of the state panel: the day's values as a line with points, the ten-day median
// as a line, the quiet, weak and moderate bands around it, and the current UT hour marked.
#pragma once

#include <QChartView>

#include "services/Display.h"

namespace talver {

class Fof2Chart : public QChartView {
  Q_OBJECT

 public:
  explicit Fof2Chart(QWidget* parent = nullptr);
  void Show(const Fof2ChartView& view);
};

}  // namespace talver
