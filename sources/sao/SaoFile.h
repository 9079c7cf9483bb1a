// The SAO day file of a digisonde: a pure parser that keeps one sounding for each hour, and
// the writer that stores them in the station's seven day tables.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/Date.h"
#include "db/Catalogue.h"
#include "db/Freshness.h"

namespace talver {

class Database;

// A text that cannot be read as the SAO day file asked for.
class SaoFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Index of each characteristic in SaoDay::hours, in the order the writer visits them.
enum SaoCharacteristic { kSaoFoF2, kSaoFoF1, kSaoFmin, kSaoFoE, kSaoEs, kSaoM3000, kSaoFoEp };
inline constexpr std::array<Parameter, 7> kSaoParameters{
    Parameter::FoF2, Parameter::FoF1,  Parameter::Fmin, Parameter::FoE,
    Parameter::Es,   Parameter::M3000, Parameter::FoEp};

struct SaoDay {
  CalendarDate date;
  // hours[H][characteristic]: the value of the record nearest to H:00 within 15 minutes
  // (the earlier of two as near), as the file writes it; empty when it has none.
  std::array<std::array<std::string, 7>, 24> hours;
  bool loaded = false;  // some hour has a foF2
  // The records left out: cut short (the station still writing), or dated another day than the
  // file's; each as its stamp and why.
  std::vector<std::string> leftOut;
  // "7.10.2019"; the newest hour with a foF2, "12:00", or empty when none.
  FreshnessStamp newest;
};

// ZagruzkaDannyhDigizond: reads one SAO day file: the complete records of day `dayOfYear` of `year`
// (four digits); records cut short or dated otherwise are left out and named. Raises SaoFormatError
// when the file holds no complete record of that day.
SaoDay ZagruzkaDannyhDigizond(std::string_view text, int year, int dayOfYear);

// Creates the station's seven day rows of the date (also when no value came), then writes
// the values; each hour-0 value also goes into column "24" of the previous day in its table.
void WriteSaoDay(Database& database, const Station& station, const SaoDay& day);

}  // namespace talver
