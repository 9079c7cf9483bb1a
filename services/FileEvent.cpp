/*
 * Builds file events and turns each one into the texts shown for it. Taken fills a FileEvent for a
 * received file, leaving the other fields at their defaults. TextsOf derives the journal line,
 * status-bar text, log level and status.json reason from an event's kind, subject and flags.
 */
#include "services/FileEvent.h"

#include <utility>

#include "services/Trace.h"

namespace talver {

FileEvent Taken(std::string file, std::string address, std::string shownAs, std::string note) {
  FileEvent event;
  event.kind = OutcomeKind::Taken;
  event.file = std::move(file);
  event.address = std::move(address);
  event.shownAs = std::move(shownAs);
  event.note = std::move(note);
  return event;
}

EventTexts TextsOf(const FileEvent& event) {
  EventTexts texts;
  texts.outcomeReason = event.reason.empty() ? event.detail : event.reason;
  const bool station = event.subject == FileEvent::Subject::Station;
  const std::string what = (station ? "Данные станции " : "Файл ") + event.shownAs;
  const std::string shortly = station ? what : "Файл " + event.file;
  // Sets the journal text, status text and Warning level together. The journal form starts with a
  // space and uses shownAs, while for a File subject the status form names the bare file.
  const auto notTaken = [&] {
    const std::string why = event.reason.empty() ? "" : " Причина: " + event.reason;
    const std::string verb = station ? " не приняты." : " не принят.";
    texts.journal = " " + what + verb + why;
    texts.status = shortly + verb + why;
    texts.level = Severity::Warning;
  };
  switch (event.kind) {
    case OutcomeKind::Taken:
      // A product that is not journaled still sets the loaded status text, but its journal text
      // stays empty.
      if (event.journaled) {
        texts.journal = " " + what + (station ? " приняты." : " принят.") + event.note;
      }
      texts.status = std::string(kLoadedWaitingText);
      break;
    case OutcomeKind::NotPublished:
      if (event.reason.empty()) {
        notTaken();  // the server has no such file yet
      } else {
        texts.status = "Нет данных";  // the source answered that it has none
      }
      break;
    case OutcomeKind::NotAnswering:
    case OutcomeKind::RateLimited:
      // A file never asked for is told of once, with its server.
      if (event.asked) {
        notTaken();
      }
      break;
    case OutcomeKind::Refused:
      notTaken();
      break;
    // Every text stays empty except outcomeReason, so the status bar keeps what it shows and no
    // journal line is written.
    case OutcomeKind::NothingDue:
    case OutcomeKind::NotAcquired:
      break;
  }
  return texts;
}

}  // namespace talver
