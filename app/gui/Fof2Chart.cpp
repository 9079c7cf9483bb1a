/*
 * Draws a day's foF2 over the 24 hours UT. Show builds a complete new QChart on each call, with
 * axes, bands, median, values and the current-hour marker, then swaps it in and deletes the old
 * one. Each series is split into runs of consecutive hours by HourRuns, so lines never bridge
 * hours with no data. The constructor calls Show({}) so the view starts with empty axes.
 */
#include "app/gui/Fof2Chart.h"

#include <QAreaSeries>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>
#include <utility>
#include <vector>

#include "assessment/ChartShape.h"
#include "common/Colour.h"

namespace talver {

namespace {

// The colour's components with the given alpha, 0 to 255, for the translucent bands.
QColor Pale(const Colour& colour, int alpha) {
  return QColor(colour.red, colour.green, colour.blue, alpha);
}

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
  // The range 0 to 23 with 24 ticks puts one tick on every hour.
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

  // A series is added before its axes are attached, and its legend markers exist only after
  // addSeries, so hiding them has to come last.
  const auto attach = [&](QAbstractSeries* series, bool inLegend) {
    chart->addSeries(series);
    series->attachAxis(hours);
    series->attachAxis(megahertz);
    for (QLegendMarker* marker : chart->legend()->markers(series)) {
      marker->setVisible(inLegend);
    }
  };

  // The bands first, so the lines are drawn over them.
  const auto medianRuns = HourRuns(view.medians);
  // Each band in kChartBands gets one area per run of medians. Its edges are the median times the
  // band's factors: a median of 6 MHz with factors 0.8 and 1.2 spans 4.8 to 7.2.
  for (const ChartBand& band : kChartBands) {
    bool named = false;
    for (const auto& [first, last] : medianRuns) {
      auto* lower = new QLineSeries;
      auto* upper = new QLineSeries;
      for (int hour = first; hour <= last; ++hour) {
        const double median = *view.medians[static_cast<std::size_t>(hour)];
        lower->append(hour, median * band.lower);
        upper->append(hour, median * band.upper);
      }
      if (first == last) {  // a lone hour still shows as a narrow band
        // A run of one hour would give a zero-width area, so a second point 0.2 h later at the
        // same height gives it a visible width.
        lower->append(first + 0.2, lower->at(0).y());
        upper->append(first + 0.2, upper->at(0).y());
      }
      auto* area = new QAreaSeries(upper, lower);
      // Reparenting makes the area delete its two boundary lines when it is deleted.
      upper->setParent(area);
      lower->setParent(area);
      area->setObjectName("band");
      area->setName(band.name);
      area->setColor(Pale(band.colour, band.alpha));
      area->setBorderColor(Qt::transparent);
      // A band shows in the legend only once, on its first run, and only when its name is not
      // empty.
      attach(area, band.name[0] != '\0' && !named);
      named = true;
    }
  }

  // The median appears in the legend once, however many runs it has.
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
  for (const auto& [first, last] : HourRuns(view.values)) {
    auto* line = new QLineSeries;
    line->setObjectName("foF2Line");
    line->setPen(QPen(valueColour, 2));
    for (int hour = first; hour <= last; ++hour) {
      line->append(hour, *view.values[static_cast<std::size_t>(hour)]);
    }
    // The value lines stay out of the legend; the point series below carries the entry "foF2
    // <day>".
    attach(line, false);
  }
  auto* points = new QScatterSeries;
  points->setObjectName("foF2");
  points->setName("foF2 " + QString::fromStdString(view.day.ShortText()));
  points->setColor(valueColour);
  points->setBorderColor(valueColour);
  points->setMarkerSize(7);
  // Points are drawn for every hour that has a value, including lone hours that no line joins.
  for (int hour = 0; hour < 24; ++hour) {
    if (const auto value = view.values[static_cast<std::size_t>(hour)]) {
      points->append(hour, *value);
    }
  }
  attach(points, true);

  const ChartScale scale = ScaleOf(view);
  megahertz->setRange(0, scale.ceiling);
  // The tick count follows the scale: a ceiling of 12 with a step of 2 gives 7 ticks, at 0, 2, …
  // 12.
  megahertz->setTickCount(scale.ceiling / scale.step + 1);
  // An hour outside 0 to 23 draws no marker.
  if (view.currentHour >= 0 && view.currentHour < 24) {
    auto* now = new QLineSeries;
    now->setObjectName("currentHour");
    now->setName("сейчас");
    now->setPen(QPen(QColor(200, 0, 0), 1.5, Qt::DotLine));
    now->append(view.currentHour, 0);
    // The marker reaches the axis maximum that was set just above.
    now->append(view.currentHour, megahertz->max());
    attach(now, false);
  }
  chart->setTitle(QString::fromStdString(view.caption));
  chart->setTitleFont(small);

  // QChartView does not delete a replaced chart, so the old one is deleted here, after the new one
  // is set.
  QChart* old = this->chart();
  setChart(chart);
  delete old;
}

}  // namespace talver
