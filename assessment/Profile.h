// The foF2 of one source over the UT hours of a day beside its running median of the ten days
// before: what the state panel judges and the chart draws. Both take it from here, so they
// never disagree.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "common/Date.h"
#include "db/Database.h"

namespace talver {

struct Station;

inline constexpr int kMedianWindowDays = 10;

struct Fof2Profile {
  std::array<std::optional<double>, 24> values;   // the day's own; nullopt when absent
  std::array<std::optional<double>, 24> medians;  // nullopt when the window holds no value
  // Why the median of an hour cannot be formed (a stored text that is no number); empty when
  // it can.
  std::array<std::string, 24> medianErrors;
};

// The profile of `day` from day rows as Database::DayRowsOf gives them (Data, Year, Month,
// Day, then the hour columns 0 … 23 of the table's scheme): the values come from the row of
// the day, found by Year, Month and Day; the medians from the rows whose Data lies in the ten
// days before it.
Fof2Profile ProfileOfDay(const SqlRows& rows, const CalendarDate& day);

// The source's foF2 rows around `day`, read in its hour-column scheme, as a profile. Raises
// DatabaseError when they cannot be read.
Fof2Profile ReadFof2Profile(Database& database, const Station& source, const CalendarDate& day);

}  // namespace talver
