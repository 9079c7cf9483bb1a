/*
 * Produces the --status report. RunStatus reads the settings, opens the database read-only, and
 * builds one row per source with SourcesOverview from the database, the settings, the status file
 * and the current UTC time. It then prints either an aligned text table or JSON, adding the
 * collector line when the status file provides one. The exit code comes from AllAcquiredFresh over
 * the same rows, and any exception becomes a message on err and code 1.
 */
#include "app/StatusCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>

#include "assessment/SourcesOverview.h"
#include "common/Clock.h"
#include "db/Database.h"
#include "engine/Engine.h"
#include "services/Settings.h"

namespace talver {

namespace {

// Characters as a terminal counts them: the captions are Cyrillic, two bytes a letter.
std::size_t Width(const std::string& text) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Дата", eight bytes
  // long, counts as 4.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

std::string StatusTable(const std::vector<SourceStateView>& rows, const std::string& collector) {
  using Line = std::array<std::string, 5>;
  // The header is the first line, so the column widths also cover the captions.
  std::vector<Line> lines{
      {"Источник", "Последний файл", "Актуальность", "Данные на", "Последний цикл"}};
  for (const auto& row : rows) {
    // Empty fields become "-" so a column never collapses to nothing.
    lines.push_back({row.caption, row.lastFile.empty() ? "-" : row.lastFile,
                     std::string(FreshnessKeyword(row.freshness)),
                     row.freshnessStamp.empty() ? "-" : row.freshnessStamp,
                     row.outcome ? OutcomeText(*row.outcome) : "-"});
  }
  std::array<std::size_t, 5> widths{};
  for (const Line& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      widths[i] = std::max(widths[i], Width(line[i]));
    }
  }
  // The collector line sits above the table and does not take part in the column widths.
  std::string text = collector.empty() ? "" : "Сборщик: " + collector + "\n";
  for (const Line& line : lines) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
      out += line[i];
      if (i + 1 < line.size()) {
        // Pads each cell to its column width plus two spaces. The last cell is not padded, so
        // lines carry no trailing spaces. Example: a width of 12 and a cell of 8 characters gives
        // 6 spaces.
        out += std::string(widths[i] - Width(line[i]) + 2, ' ');
      }
    }
    text += out + "\n";
  }
  return text;
}

std::string StatusJson(const std::vector<SourceStateView>& rows, const std::string& collector) {
  QJsonArray sources;
  for (const auto& row : rows) {
    QJsonObject source{{"index", row.listIndex},
                       {"key", Q(row.key)},
                       {"caption", Q(row.caption)},
                       {"acquired", row.acquired},
                       {"lastFile", Q(row.lastFile)},
                       {"freshness", Q(std::string(FreshnessKeyword(row.freshness)))},
                       {"freshnessText", Q(row.freshnessText)},
                       {"freshnessStamp", Q(row.freshnessStamp)}};
    // When the source had no outcome in the last cycle, the "outcome" key is left out entirely.
    if (row.outcome) {
      source.insert("outcome",
                    QJsonObject{{"kind", Q(std::string(OutcomeKeyword(row.outcome->kind)))},
                                {"text", Q(OutcomeText(*row.outcome))},
                                {"file", Q(row.outcome->file)},
                                {"reason", Q(row.outcome->reason)},
                                {"taken", row.outcome->taken},
                                {"hours", row.outcome->hours},
                                {"at", Q(row.outcome->at)}});
    }
    sources.append(source);
  }
  // allFresh is the same test that decides RunStatus's exit code.
  QJsonObject document{{"allFresh", AllAcquiredFresh(rows)}, {"sources", sources}};
  if (!collector.empty()) {
    document.insert("collector", Q(collector));
  }
  return QJsonDocument(document).toJson().toStdString();
}

int RunStatus(const std::filesystem::path& programFolder, bool json, std::ostream& out,
              std::ostream& err) {
  try {
    const Settings settings(SettingsFileIn(programFolder));
    // The database path comes from the configuration in the settings, resolved against the folder.
    // Read-only access lets this run beside a server.
    Database database(DatabasePathIn(ReadConfig(settings), programFolder), kDefaultBusyTimeoutMs,
                      Access::ReadOnly);
    const SystemClock clock;
    const auto rows = SourcesOverview(database, settings,
                                      ReadStatusFile(StatusFileIn(programFolder)), clock.NowUtc());
    const std::string collector = ReadStatusCollector(StatusFileIn(programFolder));
    out << (json ? StatusJson(rows, collector) : StatusTable(rows, collector));
    // 0 only when every acquired source is fresh; otherwise 1.
    return AllAcquiredFresh(rows) ? 0 : 1;
  } catch (const std::exception& error) {
    err << "talver: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace talver
