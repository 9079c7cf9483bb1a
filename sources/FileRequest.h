// One file a walk asks for: whose it is, where it lies and which day (and hour) it holds. The
// download and the handler work on the request they are given, never on shared state.
#pragma once

#include <optional>
#include <string>

#include "common/Date.h"
#include "db/Catalogue.h"

namespace talver {

struct FileRequest {
  const Station* station = nullptr;  // nullptr for files of no station (storm corrections)
  std::string fileName;              // the remote name, also the name in Tmp
  std::string label;                 // what the journal calls it, when not its URL or name
  std::string url;                   // base URL + fileName
  CalendarDate date;                 // the day the file holds
  int hour = -1;                     // UT hour of an hourly file; -1 for a day file
  // The 00 UT file of a Parus station: its values also fill the last column of this day.
  std::optional<CalendarDate> previousDay;
};

}  // namespace talver
