// The freshness of the selected source: the date and time of its newest stored value, coloured
// by its age.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Clock.h"
#include "common/Colour.h"
#include "db/Freshness.h"
#include "services/SourceStatus.h"

namespace talver {

class Database;
class Display;

// The colour of lbDanny for a newest value at UT hour `hour` of `dateText` (d.m.yyyy), now
// being `nowUtc`: the rules apply in order, a later one overriding; nullopt when none sets
// a colour. Raises std::invalid_argument when the date rule is reached and the date does
// not read.
std::optional<Colour> FreshnessColour(int hour, const std::string& dateText,
                                      const DateTime& nowUtc);

// What lbDanny shows for a source's stored stamp.
struct FreshnessView {
  std::string text;
  std::optional<Colour> colour;  // none: the label keeps the colour it has
  bool readable = true;          // false when the stamp's hour or date does not read
  FreshnessWord word = FreshnessWord::NoData;
};
FreshnessView FreshnessOf(const FreshnessStamp& stamp, const DateTime& nowUtc);

// LastData: shows how fresh the selected source is: the foF2 chart and lbDanny for the source at
// `sourceIndex`, then the state of the ionosphere.
void LastData(Database& database, Display& display, int sourceIndex, const Clock& clock,
              const std::vector<const Station*>& added = {});

}  // namespace talver
