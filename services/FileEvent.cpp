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
  const auto notTaken = [&] {
    const std::string why = event.reason.empty() ? "" : " Причина: " + event.reason;
    texts.journal = " Файл " + event.shownAs + " не принят." + why;
    texts.status = "Файл " + event.file + " не принят." + why;
    texts.level = Severity::Warning;
  };
  switch (event.kind) {
    case OutcomeKind::Taken:
      if (event.journaled) {
        texts.journal = " Файл " + event.shownAs + " принят." + event.note;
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
      // A file never asked for is told of once, with its server.
      if (event.asked) {
        notTaken();
      }
      break;
    case OutcomeKind::Refused:
    case OutcomeKind::RateLimited:
      notTaken();
      break;
    case OutcomeKind::NothingDue:
    case OutcomeKind::NotAcquired:
      break;
  }
  return texts;
}

}  // namespace talver
