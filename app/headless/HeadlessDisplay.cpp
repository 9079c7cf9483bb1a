#include "app/headless/HeadlessDisplay.h"

#include "common/Text.h"

namespace talver {

namespace {

// A log line holds one event: the line breaks of message texts become blanks.
std::string OneLine(std::string_view text) {
  std::string line = StrReplaceAll(StrReplaceAll(text, "\r\n", " "), "\n\r", " ");
  for (char& c : line) {
    if (c == '\r' || c == '\n') {
      c = ' ';
    }
  }
  return line;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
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
  if (levelPrefixes_) {
    out_ << '<' << static_cast<int>(level) << '>';
  }
  out_ << OneLine(text) << '\n';
  out_.flush();
}

void HeadlessDisplay::SetStatus(std::string_view text) {
  // A file not taken and a server given up are what an administrator looks for.
  const bool trouble = Contains(text, "не принят") || Contains(text, "не отвечает") ||
                       Contains(text, "недоступен для записи") || Contains(text, "Нет соединения");
  Log(trouble ? LogLevel::Warning : LogLevel::Info, text);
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

void HeadlessDisplay::Labelled(std::string_view control, std::string_view text) {
  Log(LogLevel::Info, std::string(control) + ": " + std::string(text));
}

void HeadlessDisplay::ShowSolarIndices(std::string_view text) {
  Labelled("lbWolf", text);
}

void HeadlessDisplay::ShowGeomagneticState(const GeomagneticView& view) {
  Labelled("lbAp", view.index);
  Labelled("lbApSost", view.state);
}

void HeadlessDisplay::ShowFreshness(std::string_view text, std::optional<Colour>) {
  Labelled("lbDanny", text);
}

void HeadlessDisplay::ShowIonosphereState(const IonosphereView& view) {
  Labelled("Label16", view.heading);
  Labelled("lbSostIono", view.state);
}

void HeadlessDisplay::ShowSources(const std::vector<SourceStateView>& rows) {
  Alive();
  if (notifier_) {
    notifier_->Status(SourcesSummary(rows));
  }
}

void HeadlessDisplay::ShowJournalSize(std::string_view text, bool visible) {
  if (visible) {
    Labelled("LogSize", text);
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
