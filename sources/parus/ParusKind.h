// The Parus stations (Moscow, Novosibirsk, Rome): one text file per UT hour, named after the
// year, the day of the year and a letter for the hour, walked from the file after the last one
// taken up to the current hour.
#pragma once

#include <string>
#include <string_view>

#include "common/Date.h"
#include "db/Catalogue.h"
#include "sources/Kind.h"

namespace talver {

// "19280F00.txt" (Moscow, Rome: the day in three digits) or "195A00.txt" (Novosibirsk).
std::string ParusFileName(const Station& station, const CalendarDate& day, int hour);

// FileNameZapusk: names the file of the current UT hour with the day number without zeros.
std::string FileNameZapusk(const DateTime& nowUtc);

struct StoredParusPosition {
  int year2 = -1;  // -1 when the name gives no two-digit year
  int dayNumber = 0;
  int hour = 0;
};
// Reads a stored name back by the station's own rule (Novosibirsk's by the name's length).
StoredParusPosition ReadStoredParusName(const Station& station, std::string_view name);

const Kind& ParusKind();

}  // namespace talver
