/*
 * Tests the web interface's text functions and page builders. It checks HTML escaping,
 * listen-address and stamp-time parsing, and that outside text reaches every page only in escaped
 * form. It also checks how the cycle line follows the snapshot's flags and the clock. The foF2
 * chart SVG is checked by counting its elements by class.
 */
#include "app/web/WebPages.h"

#include <gtest/gtest.h>

#include "app/web/WebListener.h"

namespace talver {
namespace {

// Counts occurrences of part, including overlapping ones, because each search resumes one
// character past the previous hit.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(WebText, EscapingAndTheTextsThePagesRead) {
  // All five HTML-special characters are replaced by entities, while Cyrillic and other text
  // passes through unchanged.
  EXPECT_EQ(HtmlEscape(R"(<a href="x">Tom & 'Jerry'</a>)"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
  EXPECT_EQ(HtmlEscape("Москва 19280K00.txt"), "Москва 19280K00.txt");

  struct Case {
    const char* text;
    std::optional<std::pair<std::string, int>> address;
  };
  // Each case gives the text and the host and port it must yield, or nullopt where
  // ParseListenAddress must reject it. Surrounding spaces are tolerated, and a v6 host is accepted
  // only inside brackets. The port must be a number from 0 to 65535 and must follow a colon.
  const Case addresses[] = {
      {"127.0.0.1:8470", std::pair{"127.0.0.1", 8470}},
      {" localhost:80 ", std::pair{"localhost", 80}},
      {"[::1]:8470", std::pair{"::1", 8470}},
      {"0.0.0.0:0", std::pair{"0.0.0.0", 0}},  // any free port
      {"127.0.0.1", std::nullopt},
      {":8470", std::nullopt},
      {"127.0.0.1:65536", std::nullopt},
      {"127.0.0.1:http", std::nullopt},
      {"::1:8470", std::nullopt},  // a v6 address needs its brackets
      {"[::1]8470", std::nullopt},
  };
  for (const Case& c : addresses) {
    const auto parsed = ParseListenAddress(c.text);
    ASSERT_EQ(parsed.has_value(), c.address.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->host, c.address->first) << c.text;
      EXPECT_EQ(parsed->port, c.address->second) << c.text;
    }
  }

  // The stamp is "HH:MM D.MM.YYYY". The empty text, an impossible date, hour 24, a time without a
  // colon and a two-digit year are all refused.
  EXPECT_EQ(StampTime("10:00 07.10.2019"), (DateTime{{2019, 10, 7}, 10, 0, 0, 0}));
  for (const char* unreadable :
       {"", "10:00 31.02.2019", "24:00 07.10.2019", "1000 07.10.2019", "10:00 07.10.19"}) {
    EXPECT_FALSE(StampTime(unreadable).has_value()) << unreadable;
  }
}

// Whatever a server, a settings file or a file name says reaches the page as text.
TEST(WebPages, TextsFromOutsideAreEscapedEverywhere) {
  const std::string hostile = "<script>alert(1)</script>";
  // Every text field of a source row and its outcome carries the script tag, so a field that is
  // not escaped would show up as a raw "<script".
  SourceStateView row;
  row.listIndex = 0;
  row.key = "Moscow\"";
  row.caption = "Москва " + hostile;
  row.lastFile = hostile + ".txt";
  row.freshnessText = hostile;
  SourceOutcome outcome;
  outcome.kind = OutcomeKind::Refused;
  outcome.file = hostile;
  outcome.reason = "служба ответила: " + hostile;
  row.outcome = outcome;
  ServerSnapshot snapshot;
  snapshot.geomagnetic = GeomagneticView{hostile, hostile, std::nullopt};
  snapshot.solarIndices = hostile;
  snapshot.internetOnline = true;

  SourcePanel panel;
  panel.caption = hostile;
  panel.freshness = hostile;
  panel.state = IonosphereView{hostile, hostile, colours::kGreen, true};
  panel.messages = {hostile};
  Fof2ChartView chart;
  chart.caption = hostile;
  panel.chart = chart;

  const std::string pages[] = {IndexPage({row}, snapshot, DateTime{{2019, 10, 7}, 10, 20, 0, 0}),
                               SourcePage(panel), JournalPage({{hostile, hostile, hostile}}),
                               MessagePage(hostile, hostile)};
  // Each page must hold the tag only in escaped form and must carry the 60-second refresh.
  for (const std::string& page : pages) {
    EXPECT_EQ(page.find("<script"), std::string::npos) << page;
    EXPECT_NE(page.find("&lt;script&gt;"), std::string::npos) << page;
    EXPECT_NE(page.find("<meta http-equiv=\"refresh\" content=\"60\">"), std::string::npos);
  }
  const std::string metrics = MetricsText({row}, snapshot, "5.0.0.10");
  // In the metrics, the key's quote is escaped with a backslash inside the label, and a row
  // without a freshness colour counts as not fresh.
  EXPECT_NE(metrics.find("talver_source_fresh{source=\"Moscow\\\"\"} 0"), std::string::npos)
      << metrics;
}

TEST(WebPages, TheCycleLineFollowsTheSnapshotAndTheClock) {
  ServerSnapshot snapshot;
  const DateTime now{{2019, 10, 7}, 10, 20, 30, 0};
  // Takes the text between the 14-character opening tag `<p id="cycle">` and the following `</p>`.
  const auto cycleLine = [&] {
    const std::string page = IndexPage({}, snapshot, now);
    const std::size_t start = page.find("<p id=\"cycle\">");
    return page.substr(start + 14, page.find("</p>", start) - start - 14);
  };
  EXPECT_EQ(cycleLine(), "Интернет отключен: загрузка данных ждёт соединения.");
  snapshot.internetOnline = true;
  // At 10:20:30 the next load is at 11:15, which is 54 min 30 s away.
  EXPECT_EQ(cycleLine(), "Следующая загрузка данных в 11:15 UTC, через 54мин 30с.");
  snapshot.cycleRunning = true;
  // A running cycle takes precedence over the scheduled time.
  EXPECT_EQ(cycleLine(), "Идёт загрузка данных.");
  // A standby names the collector that works, and the metrics say it is not the active one.
  snapshot.cycleRunning = false;
  EXPECT_NE(MetricsText({}, snapshot, "5.0.0.10").find("\ntalver_collector_active 1\n"),
            std::string::npos);
  snapshot.standby = true;
  snapshot.activeCollector = "данные собирает <host> (pid 7)";
  // The collector's description is escaped like any outside text.
  EXPECT_EQ(cycleLine(), "Резерв: данные собирает &lt;host&gt; (pid 7).");
  EXPECT_NE(MetricsText({}, snapshot, "5.0.0.10").find("\ntalver_collector_active 0\n"),
            std::string::npos);
}

// The chart as the window draws it: bands and the median over the hours with a median, a line
// per run of values with a gap where an hour has none, a point per value, the current hour.
TEST(WebPages, TheChartDrawsTheRunsBandsAndTheCurrentHour) {
  Fof2ChartView view;
  view.caption = "Москва";
  view.day = {2019, 10, 7};
  // Medians rise from 5.0 at 00 UT to 7.3 at 23 UT, so every hour has a median.
  for (int hour = 0; hour < 24; ++hour) {
    view.medians[static_cast<std::size_t>(hour)] = 5.0 + hour * 0.1;
  }
  // Values at hours 0–10 except 6 form two runs, 0–5 and 7–10, which give two foF2 lines and ten
  // points.
  for (int hour = 0; hour <= 10; ++hour) {
    if (hour != 6) {
      view.values[static_cast<std::size_t>(hour)] = 5.5;
    }
  }
  view.currentHour = 10;
  const std::string svg = Fof2ChartSvg(view);
  EXPECT_EQ(Count(svg, "<path class=\"band\""), 5u);
  EXPECT_EQ(Count(svg, "<path class=\"median\""), 1u);
  EXPECT_EQ(Count(svg, "<path class=\"foF2Line\""), 2u);
  EXPECT_EQ(Count(svg, "<circle class=\"foF2\""), 10u);
  EXPECT_EQ(Count(svg, "<path class=\"currentHour\""), 1u);
  EXPECT_NE(svg.find("foF2 07.10.2019"), std::string::npos);
  // The scale reaches the widest band over the highest median: 7.3 × 1.35 × 1.05 → 11 MHz,
  // in steps of 2 up to 12.
  EXPECT_NE(svg.find("text-anchor=\"end\">12</text>"), std::string::npos);
  EXPECT_EQ(svg.find("text-anchor=\"end\">14</text>"), std::string::npos);

  Fof2ChartView empty;
  const std::string bare = Fof2ChartSvg(empty);
  // With no values and no medians, the chart has no path elements at all but is still a closed
  // SVG.
  EXPECT_EQ(Count(bare, "<path"), 0u);
  EXPECT_NE(bare.find("</svg>"), std::string::npos);
}

}  // namespace
}  // namespace talver
