#include "app/gui/Fof2Chart.h"

#include <QAreaSeries>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "common/Colour.h"

namespace talver {

namespace {

QColor Pale(const Colour& colour, int alpha) {
  return QColor(colour.red, colour.green, colour.blue, alpha);
}

// Runs of hours that have a value, so that a missing hour leaves a gap instead of a line.
std::vector<std::pair<int, int>> Runs(const std::array<std::optional<double>, 24>& values) {
  std::vector<std::pair<int, int>> runs;
  for (int hour = 0; hour < 24; ++hour) {
    if (!values[static_cast<std::size_t>(hour)]) {
      continue;
    }
    if (!runs.empty() && runs.back().second == hour - 1) {
      runs.back().second = hour;
    } else {
      runs.emplace_back(hour, hour);
    }
  }
  return runs;
}

struct Band {
  double lower;  // as fractions of the median
  double upper;
  Colour colour;
  int alpha;         // pale, so that the lines stay readable
  const char* name;  // the legend's; empty for the second band of a pair
};

// The class bounds of the state panel: quiet within ±20 %, weak to ±25 %, moderate to ±35 %.
constexpr Band kBands[] = {
    {0.80, 1.20, colours::kGreen, 45, "спокойное ±20%"},
    {1.20, 1.25, colours::kFuchsia, 40, "слабое возмущение"},
    {0.75, 0.80, colours::kFuchsia, 40, ""},
    {1.25, 1.35, colours::kPurple, 70, "умеренное возмущение"},
    {0.65, 0.75, colours::kPurple, 70, ""},
};

}  // namespace

Fof2Chart::Fof2Chart(QWidget* parent) : QChartView(parent) {
  setObjectName("chFoF2");
  setRenderHint(QPainter::Antialiasing);
  setMinimumHeight(240);
  Show({});
}

void Fof2Chart::Show(const Fof2ChartView& view) {
  auto* chart = new QChart;
  chart->setMargins(QMargins(4, 4, 4, 4));
  chart->legend()->setAlignment(Qt::AlignBottom);
  QFont small = chart->legend()->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  chart->legend()->setFont(small);

  auto* hours = new QValueAxis;
  hours->setTitleText("UT, ч");
  hours->setRange(0, 23);
  hours->setTickCount(24);
  hours->setLabelFormat("%d");
  hours->setLabelsFont(small);
  hours->setTitleFont(small);
  auto* megahertz = new QValueAxis;
  megahertz->setTitleText("foF2, МГц");
  megahertz->setLabelFormat("%.0f");
  megahertz->setLabelsFont(small);
  megahertz->setTitleFont(small);
  chart->addAxis(hours, Qt::AlignBottom);
  chart->addAxis(megahertz, Qt::AlignLeft);

  double top = 1;
  const auto attach = [&](QAbstractSeries* series, bool inLegend) {
    chart->addSeries(series);
    series->attachAxis(hours);
    series->attachAxis(megahertz);
    for (QLegendMarker* marker : chart->legend()->markers(series)) {
      marker->setVisible(inLegend);
    }
  };

  // The bands first, so the lines are drawn over them.
  const auto medianRuns = Runs(view.medians);
  for (const Band& band : kBands) {
    bool named = false;
    for (const auto& [first, last] : medianRuns) {
      auto* lower = new QLineSeries;
      auto* upper = new QLineSeries;
      for (int hour = first; hour <= last; ++hour) {
        const double median = *view.medians[static_cast<std::size_t>(hour)];
        lower->append(hour, median * band.lower);
        upper->append(hour, median * band.upper);
        top = std::max(top, median * band.upper);
      }
      if (first == last) {  // a lone hour still shows as a narrow band
        lower->append(first + 0.2, lower->at(0).y());
        upper->append(first + 0.2, upper->at(0).y());
      }
      auto* area = new QAreaSeries(upper, lower);
      upper->setParent(area);
      lower->setParent(area);
      area->setObjectName("band");
      area->setName(band.name);
      area->setColor(Pale(band.colour, band.alpha));
      area->setBorderColor(Qt::transparent);
      attach(area, band.name[0] != '\0' && !named);
      named = true;
    }
  }

  bool named = false;
  for (const auto& [first, last] : medianRuns) {
    auto* median = new QLineSeries;
    median->setObjectName("median");
    median->setName("медиана за 10 дней");
    median->setPen(QPen(QColor(60, 60, 60), 2, Qt::DashLine));
    for (int hour = first; hour <= last; ++hour) {
      median->append(hour, *view.medians[static_cast<std::size_t>(hour)]);
    }
    attach(median, !named);
    named = true;
  }

  const QColor valueColour(0, 0, 200);
  for (const auto& [first, last] : Runs(view.values)) {
    auto* line = new QLineSeries;
    line->setObjectName("foF2Line");
    line->setPen(QPen(valueColour, 2));
    for (int hour = first; hour <= last; ++hour) {
      line->append(hour, *view.values[static_cast<std::size_t>(hour)]);
    }
    attach(line, false);
  }
  auto* points = new QScatterSeries;
  points->setObjectName("foF2");
  points->setName("foF2 " + QString::fromStdString(view.day.ShortText()));
  points->setColor(valueColour);
  points->setBorderColor(valueColour);
  points->setMarkerSize(7);
  for (int hour = 0; hour < 24; ++hour) {
    if (const auto value = view.values[static_cast<std::size_t>(hour)]) {
      points->append(hour, *value);
      top = std::max(top, *value);
    }
  }
  attach(points, true);

  // Whole megahertz on the axis, at most six steps of them, so the labels keep their room.
  const int needed = std::max(1, static_cast<int>(std::ceil(top * 1.05)));
  const int step = (needed + 5) / 6;
  const int ceiling = (needed + step - 1) / step * step;
  megahertz->setRange(0, ceiling);
  megahertz->setTickCount(ceiling / step + 1);
  if (view.currentHour >= 0 && view.currentHour < 24) {
    auto* now = new QLineSeries;
    now->setObjectName("currentHour");
    now->setName("сейчас");
    now->setPen(QPen(QColor(200, 0, 0), 1.5, Qt::DotLine));
    now->append(view.currentHour, 0);
    now->append(view.currentHour, megahertz->max());
    attach(now, false);
  }
  chart->setTitle(QString::fromStdString(view.caption));
  chart->setTitleFont(small);

  QChart* old = this->chart();
  setChart(chart);
  delete old;
}

}  // namespace talver
