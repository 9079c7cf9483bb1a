/*
 * Tallies files skipped for an unanswering server, host by host, and reports them; it also moves
 * the progress bar through the display.
 */
#include "sources/Acquisition.h"

namespace talver {

void SkippedFiles::Count(const std::string& url) {
  const std::string host = HostOf(url);
  // A linear scan keeps hosts in first-skipped order, the order Report tells them.
  for (auto& [known, count] : hosts_) {
    if (known == host) {
      ++count;
      return;
    }
  }
  hosts_.emplace_back(host, 1);
}

void SkippedFiles::Report(Journal& journal, Display& display) {
  for (const auto& [host, count] : hosts_) {
    const std::string text =
        " Сервер " + host + " не отвечает: пропущено " + std::to_string(count) + " файлов.";
    journal.AddJournalLine(" -", text);
    display.SetStatus(text, Severity::Warning);
  }
  // Cleared after telling, so a host is reported once per gathering.
  hosts_.clear();
}

void ProgressBar::Set(std::int64_t position, std::int64_t maximum) {
  position_ = position;
  maximum_ = maximum;
  display_.SetProgress(position_, maximum_);
}

}  // namespace talver
