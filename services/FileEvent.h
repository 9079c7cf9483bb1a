// What became of one file of a source in a cycle. Its journal line, its status-bar text, its
// status.json outcome and its service-log level all follow from it, in one place: TextsOf.
#pragma once

#include <string>
#include <string_view>

#include "services/Display.h"
#include "services/SourceStatus.h"

namespace talver {

struct FileEvent {
  // What the journal speaks of: a file, or a station's data (one request of a database, for
  // several hours).
  enum class Subject { File, Station };

  OutcomeKind kind = OutcomeKind::NothingDue;
  Subject subject = Subject::File;
  std::string file;     // the file's name
  std::string address;  // where it comes from: its URL
  std::string shownAs;  // how the journal names it: its address, or a product's file name
  // Refused: why, in our words. NotPublished: what the source itself said of it ("в списке нет
  // данных"); empty when the server had no such file. Taken: why it gave no value, when it gave
  // none.
  std::string reason;
  std::string detail;  // the server's or the transfer's own words, for the service log
  std::string note;    // Taken: what of the file was left out, or what it gave
  // Taken: false for a product the journal never names when it comes (the daily indices).
  bool journaled = true;
  // NotAnswering, RateLimited: false when it was never asked for, its server given up in the
  // cycle.
  bool asked = true;
  int hours = 0;  // Taken, of a station's data: the UT hours it gave
};

// A file the server gave and the source's kind took.
FileEvent Taken(std::string file, std::string address, std::string shownAs, std::string note = "");

struct EventTexts {
  std::string journal;  // the journal line's text; empty: no line
  std::string status;   // panel 0; empty: it keeps what it shows
  Severity level = Severity::Info;
  // The status.json outcome's reason: ours when we refused, otherwise the other side's words.
  std::string outcomeReason;
};

EventTexts TextsOf(const FileEvent& event);

}  // namespace talver
