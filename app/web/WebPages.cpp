/*
 * Builds, as strings, every body the web listener sends: the source list, one source's panel with
 * its foF2 chart in SVG, the journal, plain message pages and Prometheus metrics text. Every HTML
 * page starts with Head, which adds a self-refresh, inline CSS and the navigation links, and ends
 * with kTail. All text taken from data goes through HtmlEscape before it enters the markup, and
 * label values go through Label before they enter metrics. StampTime turns a freshness stamp back
 * into a time so the metrics can report it in seconds. Apart from NextCycle, which asks
 * TimeNextZapusk, the output depends only on the arguments.
 */
#include "app/web/WebPages.h"

#include <algorithm>
#include <cstdio>

#include "assessment/ChartShape.h"
#include "common/Text.h"
#include "engine/Schedule.h"

namespace talver {

namespace {

// Pages refresh themselves: an operator leaves one open beside the work.
constexpr int kRefreshSeconds = 60;

// A Colour as a CSS colour, such as "rgb(0,0,200)".
std::string Css(const Colour& colour) {
  char text[32];
  std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", colour.red, colour.green, colour.blue);
  return text;
}

// One decimal, used for SVG coordinates and shown values: 12.345 becomes "12.3".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Maps an 8-bit alpha to an opacity: 128 gives "0.50", 255 gives "1.00".
std::string Opacity(int alpha) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", alpha / 255.0);
  return text;
}

// Without a colour the text is only escaped, so it takes the page's default colour.
std::string Coloured(std::string_view text, const std::optional<Colour>& colour) {
  if (!colour) {
    return HtmlEscape(text);
  }
  return "<span style=\"color:" + Css(*colour) + "\">" + HtmlEscape(text) + "</span>";
}

// The title is escaped here, so callers pass raw captions.
std::string Head(std::string_view title) {
  return "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"refresh\" content=\"" +
         std::to_string(kRefreshSeconds) +
         "\"><meta name=\"viewport\" content=\"width=device-width\"><title>" + HtmlEscape(title) +
         "</title><style>"
         "body{font-family:sans-serif;margin:1em 2em;color:#222}"
         "table{border-collapse:collapse}th,td{padding:2px 10px;text-align:left;"
         "border-bottom:1px solid #ddd;white-space:nowrap}td:last-child{white-space:normal}"
         "th{background:#eee}"
         "nav a{margin-right:1em}.state{font-weight:bold}"
         "svg text{font-family:sans-serif;font-size:11px}"
         "</style></head><body>\n<nav><a href=\"/\">Источники</a><a href=\"/journal\">Журнал</a>"
         "<a href=\"/status.json\">status.json</a><a href=\"/metrics\">metrics</a></nav>\n";
}

constexpr std::string_view kTail = "</body></html>\n";

// "10:15 UTC" of the next cycle and the time left, as the window's title counts it.
std::string NextCycle(const DateTime& nowUtc) {
  // TimeNextZapusk gives the milliseconds until the next cycle. For 754000 the text says 12мин
  // 34с: 754000/60000 is 12, and 754000%60000 is 34000, which /1000 gives 34.
  const std::int64_t left = TimeNextZapusk(nowUtc);
  const DateTime due = nowUtc.AddMilliseconds(left);
  char at[16];
  std::snprintf(at, sizeof at, "%02d:%02d", due.hour, due.minute);
  return "Следующая загрузка данных в " + std::string(at) + " UTC, через " +
         std::to_string(left / 60000) + "мин " + std::to_string(left % 60000 / 1000) + "с.";
}

// Escapes backslash, double quote and newline, the three characters a Prometheus label value needs
// escaped.
std::string Label(std::string_view text) {
  std::string label;
  for (const char c : text) {
    if (c == '\\') {
      label += "\\\\";
    } else if (c == '"') {
      label += "\\\"";
    } else if (c == '\n') {
      label += "\\n";
    } else {
      label += c;
    }
  }
  return label;
}

}  // namespace

// Covers both quote kinds as well as the markup characters, so the result can go between tags and
// inside quoted attributes alike.
std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string IndexPage(const std::vector<SourceStateView>& rows, const ServerSnapshot& snapshot,
                      const DateTime& nowUtc) {
  std::string page = Head("Тальвер — источники данных");
  page += "<h1>Тальвер</h1>\n<p id=\"cycle\">";
  // Order of precedence: standby, then a running cycle, then a missing connection; only otherwise
  // is the next cycle shown.
  if (snapshot.standby) {
    page += "Резерв: " + HtmlEscape(snapshot.activeCollector) + ".";
  } else if (snapshot.cycleRunning) {
    page += "Идёт загрузка данных.";
  } else if (!snapshot.internetOnline) {
    page += "Интернет отключен: загрузка данных ждёт соединения.";
  } else {
    page += NextCycle(nowUtc);
  }
  page += "</p>\n<p id=\"geomagnetic\">";
  if (snapshot.geomagnetic) {
    page += HtmlEscape(snapshot.geomagnetic->index) + " <span class=\"state\">" +
            Coloured(snapshot.geomagnetic->state, snapshot.geomagnetic->stateColour) + "</span>";
  } else {
    page += "Геомагнитные индексы ещё не загружены.";
  }
  page += "</p>\n<p id=\"solar\">" +
          (snapshot.solarIndices.empty() ? std::string("W и SFI ещё не загружены.")
                                         : HtmlEscape(snapshot.solarIndices)) +
          "</p>\n<table id=\"sources\"><thead><tr>";
  for (const std::string_view column : kSourcesViewColumns) {
    page += "<th>" + HtmlEscape(column) + "</th>";
  }
  page += "</tr></thead><tbody>\n";
  // Each row fills four cells in this order: the caption linked to its /source page, the last
  // file, the freshness and the outcome.
  for (const SourceStateView& row : rows) {
    page += "<tr><td><a href=\"/source/" + std::to_string(row.listIndex) + "\">" +
            HtmlEscape(row.caption) + "</a></td><td>" + HtmlEscape(row.lastFile) +
            "</td><td title=\"" + HtmlEscape(row.freshnessText) + "\">" +
            Coloured(row.freshnessStamp.empty() ? row.freshnessText : row.freshnessStamp,
                     row.freshnessColour) +
            "</td><td>" + HtmlEscape(row.outcome ? OutcomeText(*row.outcome) : "") + "</td></tr>\n";
  }
  page += "</tbody></table>\n";
  page += kTail;
  return page;
}

std::string SourcePage(const SourcePanel& panel) {
  std::string page = Head("Тальвер — " + panel.caption);
  page += "<h1>" + HtmlEscape(panel.caption) + "</h1>\n<p id=\"freshness\">" +
          Coloured(panel.freshness, panel.freshnessColour) + "</p>\n";
  // Each part appears only if LastData reported it through the display.
  if (panel.state) {
    page += "<p id=\"state\">" + HtmlEscape(panel.state->heading) + " <span class=\"state\">" +
            Coloured(panel.state->state, panel.state->colour) + "</span></p>\n";
  }
  for (const std::string& message : panel.messages) {
    page += "<p class=\"message\">" + HtmlEscape(message) + "</p>\n";
  }
  if (panel.chart) {
    page += Fof2ChartSvg(*panel.chart);
  }
  page += kTail;
  return page;
}

std::string Fof2ChartSvg(const Fof2ChartView& view) {
  constexpr double kWidth = 760;
  constexpr double kHeight = 340;
  constexpr double kLeft = 50;
  constexpr double kRight = 16;
  constexpr double kTop = 28;
  constexpr double kBottom = 70;  // the hour labels, the axis title and the legend
  // x spreads hours 0 to 23 over 694 px: hour 0 sits at 50 and hour 23 at 744. y puts 0 MHz at the
  // bottom of the plot, 270, and scale.ceiling at the top, 28.
  const ChartScale scale = ScaleOf(view);
  const auto x = [&](double hour) { return kLeft + hour * (kWidth - kLeft - kRight) / 23; };
  const auto y = [&](double megahertz) {
    return kTop + (1 - megahertz / scale.ceiling) * (kHeight - kTop - kBottom);
  };
  // Dereferences without a check; it is called only for hours inside runs that HourRuns built from
  // the same array.
  const auto at = [](std::size_t hour, const std::array<std::optional<double>, 24>& values) {
    return *values[hour];
  };

  std::string svg = "<svg id=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    Number(kWidth) + "\" height=\"" + Number(kHeight) + "\" viewBox=\"0 0 " +
                    Number(kWidth) + " " + Number(kHeight) + "\" role=\"img\">\n<title>" +
                    HtmlEscape(view.caption) + "</title>\n";
  svg += "<text x=\"" + Number(kWidth / 2) + "\" y=\"16\" text-anchor=\"middle\">" +
         HtmlEscape(view.caption) + "</text>\n";
  // The grid and the scales.
  for (int megahertz = 0; megahertz <= scale.ceiling; megahertz += scale.step) {
    svg += "<line x1=\"" + Number(kLeft) + "\" x2=\"" + Number(kWidth - kRight) + "\" y1=\"" +
           Number(y(megahertz)) + "\" y2=\"" + Number(y(megahertz)) +
           "\" stroke=\"#ddd\"/><text x=\"" + Number(kLeft - 6) + "\" y=\"" +
           Number(y(megahertz) + 4) + "\" text-anchor=\"end\">" + std::to_string(megahertz) +
           "</text>\n";
  }
  for (int hour = 0; hour < 24; ++hour) {
    svg += "<text x=\"" + Number(x(hour)) + "\" y=\"" + Number(kHeight - kBottom + 14) +
           "\" text-anchor=\"middle\">" + std::to_string(hour) + "</text>";
  }
  svg += "\n<text x=\"" + Number(kWidth / 2) + "\" y=\"" + Number(kHeight - kBottom + 28) +
         "\" text-anchor=\"middle\">UT, ч</text><text x=\"12\" y=\"" +
         Number((kTop + kHeight - kBottom) / 2) + "\" transform=\"rotate(-90 12 " +
         Number((kTop + kHeight - kBottom) / 2) + ")\" text-anchor=\"middle\">foF2, МГц</text>\n";

  // The bands first, so the lines are drawn over them.
  const auto medianRuns = HourRuns(view.medians);
  for (const ChartBand& band : kChartBands) {
    for (const auto& [first, last] : medianRuns) {
      // A lone hour still shows as a narrow band.
      const double end = first == last ? last + 0.2 : last;
      std::string d;
      for (int hour = first; hour <= last; ++hour) {
        d += (d.empty() ? "M" : " L") + Number(x(hour)) + " " +
             Number(y(at(hour, view.medians) * band.upper));
      }
      // A single hour adds two points 0.2 h to the right, giving the polygon a width.
      if (first == last) {
        d += " L" + Number(x(end)) + " " + Number(y(at(first, view.medians) * band.upper));
        d += " L" + Number(x(end)) + " " + Number(y(at(first, view.medians) * band.lower));
      }
      for (int hour = last; hour >= first; --hour) {
        d += " L" + Number(x(hour)) + " " + Number(y(at(hour, view.medians) * band.lower));
      }
      svg += "<path class=\"band\" d=\"" + d + " Z\" fill=\"" + Css(band.colour) +
             "\" fill-opacity=\"" + Opacity(band.alpha) + "\" stroke=\"none\"/>\n";
    }
  }
  // The median is a dashed line per run, so hours without a median leave gaps.
  for (const auto& [first, last] : medianRuns) {
    std::string d;
    for (int hour = first; hour <= last; ++hour) {
      d += (d.empty() ? "M" : " L") + Number(x(hour)) + " " + Number(y(at(hour, view.medians)));
    }
    svg += "<path class=\"median\" d=\"" + d +
           "\" fill=\"none\" stroke=\"rgb(60,60,60)\" stroke-width=\"2\" "
           "stroke-dasharray=\"6 4\"/>\n";
  }
  // The day's values as solid lines per run, then a dot per hour with a tooltip giving the value.
  for (const auto& [first, last] : HourRuns(view.values)) {
    std::string d;
    for (int hour = first; hour <= last; ++hour) {
      d += (d.empty() ? "M" : " L") + Number(x(hour)) + " " + Number(y(at(hour, view.values)));
    }
    svg += "<path class=\"foF2Line\" d=\"" + d +
           "\" fill=\"none\" stroke=\"rgb(0,0,200)\" stroke-width=\"2\"/>\n";
  }
  for (std::size_t hour = 0; hour < 24; ++hour) {
    if (view.values[hour]) {
      svg += "<circle class=\"foF2\" cx=\"" + Number(x(static_cast<double>(hour))) + "\" cy=\"" +
             Number(y(*view.values[hour])) + "\" r=\"3.5\" fill=\"rgb(0,0,200)\"><title>" +
             std::to_string(hour) + " UT: " + Number(*view.values[hour]) +
             " МГц</title></circle>\n";
    }
  }
  // The current-hour marker is drawn only for hours 0 to 23; any other value, such as a negative
  // one, hides it.
  if (view.currentHour >= 0 && view.currentHour < 24) {
    svg += "<path class=\"currentHour\" d=\"M" + Number(x(view.currentHour)) + " " + Number(y(0)) +
           " L" + Number(x(view.currentHour)) + " " + Number(y(scale.ceiling)) +
           "\" stroke=\"rgb(200,0,0)\" stroke-width=\"1.5\" stroke-dasharray=\"2 3\"/>\n";
  }

  // The legend, as the window's: the day's values, the median, the named bands.
  double legendX = kLeft;
  const double legendY = kHeight - 18;
  // Draws one legend entry at legendX, then moves legendX past it by its estimated width.
  const auto entry = [&](const std::string& swatch, std::string_view name) {
    svg += "<g class=\"legend\" transform=\"translate(" + Number(legendX) + " " + Number(legendY) +
           ")\">" + swatch + "<text x=\"18\" y=\"4\">" + HtmlEscape(name) + "</text></g>\n";
    // About 6 px a letter at 11 px; a letter of Cyrillic is two bytes, one character.
    const auto letters = std::count_if(name.begin(), name.end(), [](char c) {
      // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), which is one per character.
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    // "медиана за 10 дней" has 18 characters, so the next entry starts 34 + 111.6 = 145.6 px
    // further right.
    legendX += 34 + 6.2 * static_cast<double>(letters);
  };
  entry("<circle cx=\"6\" cy=\"0\" r=\"3.5\" fill=\"rgb(0,0,200)\"/>",
        "foF2 " + view.day.ShortText());
  entry(
      "<line x1=\"0\" x2=\"14\" y1=\"0\" y2=\"0\" stroke=\"rgb(60,60,60)\" stroke-width=\"2\" "
      "stroke-dasharray=\"4 2\"/>",
      "медиана за 10 дней");
  for (const ChartBand& band : kChartBands) {
    // Bands with an empty name get no legend entry.
    if (band.name[0] != '\0') {
      entry("<rect x=\"0\" y=\"-5\" width=\"14\" height=\"10\" fill=\"" + Css(band.colour) +
                "\" fill-opacity=\"" + Opacity(band.alpha) + "\"/>",
            band.name);
    }
  }
  svg += "</svg>\n";
  return svg;
}

std::string JournalPage(const std::vector<JournalRecord>& records) {
  std::string page = Head("Тальвер — журнал");
  page +=
      "<h1>Журнал</h1>\n<table id=\"journal\"><thead><tr><th>Время</th><th>Заголовок</th>"
      "<th>Описание</th></tr></thead><tbody>\n";
  for (const JournalRecord& record : records) {
    page += "<tr><td>" + HtmlEscape(record.time) + "</td><td>" + HtmlEscape(record.title) +
            "</td><td>" + HtmlEscape(record.text) + "</td></tr>\n";
  }
  page += "</tbody></table>\n";
  page += kTail;
  return page;
}

std::string MessagePage(std::string_view title, std::string_view text) {
  return Head(title) + "<h1>" + HtmlEscape(title) + "</h1>\n<p>" + HtmlEscape(text) + "</p>\n" +
         std::string(kTail);
}

// Accepts only "HH:MM DD.MM.YYYY", 16 characters with its separators in place, a real calendar
// date and a valid time. Anything else gives nullopt, and the metric line for that source is left
// out.
std::optional<DateTime> StampTime(std::string_view stamp) {
  int hour = 0;
  int minute = 0;
  int day = 0;
  int month = 0;
  int year = 0;
  if (stamp.size() != 16 || stamp[2] != ':' || stamp[5] != ' ' || stamp[8] != '.' ||
      stamp[11] != '.' || !ParseWholeNumber(stamp.substr(0, 2), hour) ||
      !ParseWholeNumber(stamp.substr(3, 2), minute) || !ParseWholeNumber(stamp.substr(6, 2), day) ||
      !ParseWholeNumber(stamp.substr(9, 2), month) ||
      !ParseWholeNumber(stamp.substr(12, 4), year) || hour > 23 || minute > 59 ||
      !CalendarDate::IsValid(year, month, day)) {
    return std::nullopt;
  }
  return DateTime{{year, month, day}, hour, minute, 0, 0};
}

// Prometheus text exposition: each family gets its HELP and TYPE lines, then its samples, one per
// source key where labelled.
std::string MetricsText(const std::vector<SourceStateView>& rows, const ServerSnapshot& snapshot,
                        std::string_view version) {
  std::string text;
  const auto family = [&text](const char* name, const char* type, const char* help) {
    text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
  };
  const auto source = [](const std::string& key) { return "{source=\"" + Label(key) + "\"}"; };

  family("talver_source_fresh", "gauge",
         "1 when the newest stored value of the source is of the current UT hour.");
  for (const SourceStateView& row : rows) {
    text += "talver_source_fresh" + source(row.key) + " " +
            (row.freshness == FreshnessWord::Fresh ? "1" : "0") + "\n";
  }
  family("talver_source_newest_value_timestamp_seconds", "gauge",
         "UTC time of the newest stored value of the source.");
  for (const SourceStateView& row : rows) {
    if (const auto stamp = StampTime(row.freshnessStamp)) {
      text += "talver_source_newest_value_timestamp_seconds" + source(row.key) + " " +
              std::to_string(stamp->MillisecondsSinceEpoch() / 1000) + "\n";
    }
  }
  // Linear search of the snapshot's per-source counts; a key not yet counted gives zeros, so every
  // source still gets its lines.
  const auto countsOf = [&snapshot](const std::string& key) {
    for (const auto& [known, counts] : snapshot.files) {
      if (known == key) {
        return counts;
      }
    }
    return FileCounts{};
  };
  family("talver_files_taken_total", "counter", "Files taken from the source since start.");
  for (const SourceStateView& row : rows) {
    text += "talver_files_taken_total" + source(row.key) + " " +
            std::to_string(countsOf(row.key).taken) + "\n";
  }
  family("talver_files_not_taken_total", "counter",
         "Files of the source asked for and not taken since start, by reason.");
  for (const SourceStateView& row : rows) {
    const FileCounts counts = countsOf(row.key);
    // Every source gets all four reasons, zeros included, so the series do not appear and vanish.
    const std::pair<const char*, std::int64_t> reasons[] = {{"not_published", counts.notPublished},
                                                            {"not_answering", counts.notAnswering},
                                                            {"refused", counts.refused},
                                                            {"rate_limited", counts.rateLimited}};
    for (const auto& [reason, count] : reasons) {
      text += "talver_files_not_taken_total{source=\"" + Label(row.key) + "\",reason=\"" + reason +
              "\"} " + std::to_string(count) + "\n";
    }
  }
  family("talver_cycle_duration_seconds", "histogram", "Wall time of acquisition cycles.");
  // Histogram buckets are cumulative: with bucket counts 2 and 3 the first bound reports 2 and the
  // second 5. The +Inf bucket equals the total count.
  std::int64_t cumulative = 0;
  for (std::size_t i = 0; i < CycleDurations::kBounds.size(); ++i) {
    cumulative += snapshot.cycles.buckets[i];
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g", CycleDurations::kBounds[i]);
    text += "talver_cycle_duration_seconds_bucket{le=\"" + std::string(bound) + "\"} " +
            std::to_string(cumulative) + "\n";
  }
  char sum[64];
  std::snprintf(sum, sizeof sum, "%.3f", snapshot.cycles.sumSeconds);
  text += "talver_cycle_duration_seconds_bucket{le=\"+Inf\"} " +
          std::to_string(snapshot.cycles.count) + "\ntalver_cycle_duration_seconds_sum " + sum +
          "\ntalver_cycle_duration_seconds_count " + std::to_string(snapshot.cycles.count) + "\n";
  family("talver_cycle_last_end_timestamp_seconds", "gauge",
         "UTC time the last acquisition cycle ended; 0 before the first.");
  // Milliseconds to whole seconds, truncated; the value is 0 before the first cycle.
  text += "talver_cycle_last_end_timestamp_seconds " +
          std::to_string(snapshot.lastCycleEndMs / 1000) + "\n";
  family("talver_cycle_running", "gauge", "1 while an acquisition cycle runs.");
  text += std::string("talver_cycle_running ") + (snapshot.cycleRunning ? "1" : "0") + "\n";
  family("talver_collector_active", "gauge",
         "0 while another collector sharing the database collects; 1 otherwise.");
  // Reports 0 while this server stands by and 1 otherwise.
  text += std::string("talver_collector_active ") + (snapshot.standby ? "0" : "1") + "\n";
  family("talver_build_info", "gauge", "The running build.");
  text += "talver_build_info{version=\"" + Label(version) + "\"} 1\n";
  return text;
}

}  // namespace talver
