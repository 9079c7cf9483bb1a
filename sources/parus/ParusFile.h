// The hourly Parus/AIS file: a pure parser from its text to a record, and the writer that
// stores the record in the station's five day tables.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/Date.h"
#include "db/Catalogue.h"
#include "db/Freshness.h"

namespace talver {

class Database;

// A text that is no station file: line 0 gives no date and hour.
class ParusFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ParusRecord {
  // A usable sounding: foF2 is not "N/A" or "NO" (a blank foF2 still counts).
  bool accepted = false;
  CalendarDate date;
  int hour = 0;
  // foF2, M(3000)F2, foF1, Es, foE (kParusParameters); empty when absent.
  std::array<std::string, 5> values;
  // Day as read + "." + month without zero + "." + year; hour as read + ":00".
  FreshnessStamp newest;
};

// The characteristics of ParusRecord::values, in the order they are written.
inline constexpr std::array<Parameter, 5> kParusParameters{
    Parameter::FoF2, Parameter::M3000, Parameter::FoF1, Parameter::Es, Parameter::FoE};

// ZagruzkaDannyh: reads one hourly Parus file: line 0 (date at "DATE:", hour at "(UT):") and
// the values from their fixed lines and columns. A text without a readable date and hour on line 0
// (a web page, an empty body) raises ParusFormatError; a station file too short for the value
// positions carries no usable sounding.
ParusRecord ZagruzkaDannyh(std::string_view text);

// Writes each value into the station's table of it, in the hour's column of the record's day;
// with a previous day (the 00 UT file), also into that day's column "24".
void WriteParusRecord(Database& database, const Station& station, const ParusRecord& record,
                      const std::optional<CalendarDate>& previousDay);

}  // namespace talver
