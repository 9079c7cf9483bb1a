// Where a catch-up walk over a station's file series starts: the one rule for hourly and for
// daily files.
#pragma once

#include <optional>

#include "common/Date.h"

namespace talver {

// From early January, a stored day of last year from this day on is close enough to carry on
// from.
inline constexpr int kLateDecemberDay = 357;

// A walk that carries on from its stored file never starts further back than this.
inline constexpr int kLongestWalkDays = 20;

// The stored day a walk carries on from: a day of this year at most `windowDays` back (and not
// still to come), or a day of last year from kLateDecemberDay on that lies after today's day
// number; never more than kLongestWalkDays back. Otherwise nullopt: the walk restarts
// `windowDays` before today. A year or day that reads as no day of the calendar restarts too.
std::optional<CalendarDate> ContinuedDay(int storedYear, int storedDayOfYear,
                                         const CalendarDate& today, int windowDays);

}  // namespace talver
