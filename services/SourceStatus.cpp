/*
 * Counts and names source outcomes, and reads and writes status.json with Qt's JSON classes.
 * kKeywords is the one mapping between OutcomeKind and its keyword, used in both directions, so
 * the "outcome" strings WriteStatusFile writes are the ones ReadStatusFile turns back into kinds.
 * Reading is lenient: a file ReadFileText fails on, or text that is not a JSON object, yields an
 * empty list or an empty collector. Entries with an unknown outcome or no key are skipped. The
 * per-file counts in SourceOutcome::files are neither written nor read back.
 */
#include "services/SourceStatus.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <utility>

#include "common/Files.h"

namespace talver {

// NothingDue and NotAcquired add to no counter, as neither stands for a file that was asked for.
void FileCounts::Count(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::Taken:
      ++taken;
      break;
    case OutcomeKind::NotPublished:
      ++notPublished;
      break;
    case OutcomeKind::NotAnswering:
      ++notAnswering;
      break;
    case OutcomeKind::Refused:
      ++refused;
      break;
    case OutcomeKind::RateLimited:
      ++rateLimited;
      break;
    case OutcomeKind::NothingDue:
    case OutcomeKind::NotAcquired:
      break;
  }
}

FileCounts& FileCounts::operator+=(const FileCounts& other) {
  taken += other.taken;
  notPublished += other.notPublished;
  notAnswering += other.notAnswering;
  refused += other.refused;
  rateLimited += other.rateLimited;
  return *this;
}

namespace {

// Seven entries, one per OutcomeKind. Both lookups below scan it in order, so a kind or keyword
// absent from it maps to "" or nullopt.
constexpr std::array<std::pair<OutcomeKind, std::string_view>, 7> kKeywords{{
    {OutcomeKind::Taken, "taken"},
    {OutcomeKind::NothingDue, "nothing-due"},
    {OutcomeKind::NotPublished, "not-published"},
    {OutcomeKind::NotAnswering, "not-answering"},
    {OutcomeKind::Refused, "refused"},
    {OutcomeKind::RateLimited, "rate-limited"},
    {OutcomeKind::NotAcquired, "not-acquired"},
}};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// The trailing return is reached only for a value outside the enumerators, such as one cast from
// an int.
std::string_view FreshnessKeyword(FreshnessWord word) {
  switch (word) {
    case FreshnessWord::Fresh:
      return "fresh";
    case FreshnessWord::HourOld:
      return "hour old";
    case FreshnessWord::Stale:
      return "stale";
    case FreshnessWord::NoData:
      return "no data";
  }
  return "";
}

std::string_view OutcomeKeyword(OutcomeKind kind) {
  for (const auto& [known, keyword] : kKeywords) {
    if (known == kind) {
      return keyword;
    }
  }
  return "";
}

// Exact, case-sensitive match: "Taken" or " taken" gives nullopt, which makes ReadStatusFile drop
// that entry.
std::optional<OutcomeKind> OutcomeKindOf(std::string_view keyword) {
  for (const auto& [kind, known] : kKeywords) {
    if (known == keyword) {
      return kind;
    }
  }
  return std::nullopt;
}

// Example: Taken with hours 3 gives "принято часов: 3" and ignores file and reason. With hours 0,
// file "a.txt" and an empty reason, it gives "принят a.txt". NotAnswering puts a colon before the
// file: "сервер не отвечает: a.txt".
std::string OutcomeText(const SourceOutcome& outcome) {
  // The file with a leading space, or nothing, so each case can append it directly.
  const std::string file = outcome.file.empty() ? "" : " " + outcome.file;
  switch (outcome.kind) {
    case OutcomeKind::Taken:
      if (outcome.hours > 0) {
        return "принято часов: " + std::to_string(outcome.hours);
      }
      return "принят" + file + (outcome.reason.empty() ? "" : ": " + outcome.reason);
    case OutcomeKind::NothingDue:
      return "новых файлов нет";
    case OutcomeKind::NotPublished:
      return "не опубликован" + file + (outcome.reason.empty() ? "" : " (" + outcome.reason + ")");
    case OutcomeKind::NotAnswering:
      return "сервер не отвечает" + (outcome.file.empty() ? "" : ":" + file);
    case OutcomeKind::Refused:
      return "не принят" + file + (outcome.reason.empty() ? "" : ": " + outcome.reason);
    case OutcomeKind::RateLimited:
      return "сервер просит реже" + file;
    case OutcomeKind::NotAcquired:
      return "не загружается";
  }
  return "";
}

std::filesystem::path StatusFileIn(const std::filesystem::path& folder) {
  return folder / "status.json";
}

std::vector<SourceOutcome> ReadStatusFile(const std::filesystem::path& file) {
  std::string text;
  try {
    text = ReadFileText(file);
  } catch (const std::exception&) {
    return {};
  }
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  std::vector<SourceOutcome> outcomes;
  // A document with no "sources" array, or one that is not an object, gives an empty loop and an
  // empty result.
  for (const QJsonValue& value : document.object().value("sources").toArray()) {
    const QJsonObject object = value.toObject();
    const auto kind = OutcomeKindOf(object.value("outcome").toString().toStdString());
    const std::string key = object.value("key").toString().toStdString();
    // An entry with an unknown outcome keyword or an empty key is dropped rather than failing the
    // whole file.
    if (!kind || key.empty()) {
      continue;
    }
    // Fields follow SourceOutcome's declaration order. A missing "taken" or "hours" reads as 0
    // through toInt, and the file counts start empty because the file does not hold them.
    outcomes.push_back({key,
                        *kind,
                        object.value("file").toString().toStdString(),
                        object.value("reason").toString().toStdString(),
                        object.value("taken").toInt(),
                        object.value("hours").toInt(),
                        object.value("at").toString().toStdString(),
                        {}});
  }
  return outcomes;
}

std::string ReadStatusCollector(const std::filesystem::path& file) {
  std::string text;
  try {
    text = ReadFileText(file);
  } catch (const std::exception&) {
    return "";
  }
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  // Same lenient reading as ReadStatusFile: a missing "collector" key or a broken document gives
  // an empty string.
  return document.object().value("collector").toString().toStdString();
}

void WriteStatusFile(const std::filesystem::path& file, const std::vector<SourceOutcome>& outcomes,
                     std::string_view collector) {
  QJsonArray sources;
  for (const SourceOutcome& outcome : outcomes) {
    sources.append(QJsonObject{{"key", Q(outcome.key)},
                               {"outcome", Q(std::string(OutcomeKeyword(outcome.kind)))},
                               {"file", Q(outcome.file)},
                               {"reason", Q(outcome.reason)},
                               {"taken", outcome.taken},
                               {"hours", outcome.hours},
                               {"at", Q(outcome.at)}});
  }
  QJsonObject document{{"sources", sources}};
  // An empty collector leaves the key out, so ReadStatusCollector returns "" for it.
  if (!collector.empty()) {
    document.insert("collector", Q(std::string(collector)));
  }
  // toJson's default format is indented; errors from WriteFileText reach the caller unchanged.
  const QByteArray json = QJsonDocument(document).toJson();
  WriteFileText(file, json.toStdString());
}

}  // namespace talver
