// The read-only web page and the metrics, as text built from what the server shows: pure
// functions of their inputs, so that the listener only gathers the inputs and sends the text.
// Every text that comes from a file, a server or the settings is escaped here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Date.h"
#include "services/Display.h"
#include "services/Journal.h"
#include "services/Snapshot.h"
#include "services/SourceStatus.h"

namespace talver {

// The five characters that HTML gives a meaning to, as entities.
std::string HtmlEscape(std::string_view text);

// "/": every source (the sources view), the geomagnetic line, W and SFI, and the cycle.
std::string IndexPage(const std::vector<SourceStateView>& rows, const ServerSnapshot& snapshot,
                      const DateTime& nowUtc);

// What the state panel shows of one source, as the assessment gives it.
struct SourcePanel {
  int index = 0;
  std::string caption;
  std::string freshness;  // lbDanny
  std::optional<Colour> freshnessColour;
  std::optional<IonosphereView> state;
  std::optional<Fof2ChartView> chart;
  std::vector<std::string> messages;  // what a message box would have said
};

// "/source/N": the freshness label, the state and the foF2 chart.
std::string SourcePage(const SourcePanel& panel);

// The chart's content as inline SVG: the class bands about the median, the median, the day's
// values and the current hour.
std::string Fof2ChartSvg(const Fof2ChartView& view);

// "/journal": the records given, newest last.
std::string JournalPage(const std::vector<JournalRecord>& records);

// A page that says one thing: an error, a refusal.
std::string MessagePage(std::string_view title, std::string_view text);

// "/metrics", in the Prometheus text format.
std::string MetricsText(const std::vector<SourceStateView>& rows, const ServerSnapshot& snapshot,
                        std::string_view version);

// The UTC instant of a freshness stamp "10:00 07.10.2019"; none for one that does not read.
std::optional<DateTime> StampTime(std::string_view stamp);

}  // namespace talver
