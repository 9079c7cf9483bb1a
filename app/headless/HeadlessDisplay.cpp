/*
 * Turns the engine's display calls into log lines on one stream guarded by one mutex, and into
 * liveness and status messages for the optional notifier. Log is the single writer: every other
 * method either reaches it or only calls Alive. Blank label texts and purely visual calls produce
 * no line at all.
 */
#include "app/headless/HeadlessDisplay.h"

#include "common/Text.h"

namespace talver {

namespace {

// A log line holds one event: the line breaks of message texts become blanks.
std::string OneLine(std::string_view text) {
  // The two-character pairs go first so each becomes one blank: "a", CR, LF, "b" gives "a b" with
  // a single space; the loop then clears any lone breaks.
  std::string line = StrReplaceAll(StrReplaceAll(text, "\r\n", " "), "\n\r", " ");
  for (char& c : line) {
    if (c == '\r' || c == '\n') {
      c = ' ';
    }
  }
  return line;
}

LogLevel LevelOf(Severity severity) {
  switch (severity) {
    case Severity::Detail:
      return LogLevel::Detail;
    case Severity::Info:
      return LogLevel::Info;
    case Severity::Warning:
      return LogLevel::Warning;
    case Severity::Error:
      return LogLevel::Error;
  }
  // Reached only by a value outside the four named severities.
  return LogLevel::Info;
}

}  // namespace

void HeadlessDisplay::Alive() {
  if (notifier_) {
    notifier_->Alive();
  }
}

void HeadlessDisplay::Log(LogLevel level, std::string_view text) {
  Alive();
  const std::lock_guard lock(mutex_);
  // The prefix is the numeric level, so an Info line starts with <6> and a warning with <4>.
  if (levelPrefixes_) {
    out_ << '<' << static_cast<int>(level) << '>';
  }
  out_ << OneLine(text) << '\n';
  out_.flush();
}

void HeadlessDisplay::SetStatus(std::string_view text, Severity severity) {
  Log(LevelOf(severity), text);
}

void HeadlessDisplay::SetInternetState(bool online) {
  {
    const std::lock_guard lock(mutex_);
    if (online_ == online) {
      return;
    }
    online_ = online;
  }
  Log(online ? LogLevel::Info : LogLevel::Warning,
      online ? "Интернет подключен" : "Интернет отключен!");
}

void HeadlessDisplay::Shown(std::string_view text) {
  // A blank label still counts as a sign of life but writes nothing.
  if (Trim(text).empty()) {
    Alive();
    return;
  }
  Log(LogLevel::Info, text);
}

void HeadlessDisplay::ShowSolarIndices(std::string_view text) {
  Shown(text);
}

void HeadlessDisplay::ShowGeomagneticState(const GeomagneticView& view) {
  Shown(view.index);
  Shown(view.state);
}

void HeadlessDisplay::ShowFreshness(std::string_view text, std::optional<Colour>) {
  Shown(text);
}

void HeadlessDisplay::ShowIonosphereState(const IonosphereView& view) {
  Shown(view.heading);
  Shown(view.state);
}

void HeadlessDisplay::ShowSources(const std::vector<SourceStateView>& rows) {
  Alive();
  if (notifier_) {
    notifier_->Status(SourcesSummary(rows));
  }
}

void HeadlessDisplay::ShowJournalSize(std::string_view text, bool visible) {
  if (visible) {
    Shown(text);
  } else {
    Alive();
  }
}

void HeadlessDisplay::ShowMessage(const MessageBox& box) {
  const std::string text = box.caption.empty() ? box.text : box.caption + ": " + box.text;
  switch (box.icon) {
    case MessageIcon::Error:
      Log(LogLevel::Error, text);
      break;
    case MessageIcon::Warning:
      Log(LogLevel::Warning, text);
      break;
    case MessageIcon::None:
    case MessageIcon::Information:
      Log(LogLevel::Info, text);
      break;
  }
}

void HeadlessDisplay::LogDetail(std::string_view text) {
  Log(LogLevel::Detail, "  " + std::string(text));
}

std::string SourcesSummary(const std::vector<SourceStateView>& rows) {
  int acquired = 0;
  int fresh = 0;
  int taken = 0;
  int silent = 0;
  int refused = 0;
  for (const auto& row : rows) {
    // Rows not acquired count nowhere. Two acquired rows, one fresh, whose outcomes took 3 and 0
    // files with the second not answering, give "1 из 2", 3 files, 1 silent, 0 refused.
    if (!row.acquired) {
      continue;
    }
    ++acquired;
    fresh += row.freshness == FreshnessWord::Fresh ? 1 : 0;
    if (row.outcome) {
      taken += row.outcome->taken;
      silent += row.outcome->kind == OutcomeKind::NotAnswering ? 1 : 0;
      refused += row.outcome->kind == OutcomeKind::Refused ? 1 : 0;
    }
  }
  return "Свежие данные: " + std::to_string(fresh) + " из " + std::to_string(acquired) +
         " источников; последний цикл: принято файлов " + std::to_string(taken) +
         ", нет ответа от " + std::to_string(silent) + ", отказ у " + std::to_string(refused);
}

}  // namespace talver
