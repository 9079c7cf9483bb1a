#include "sources/CatchUp.h"

namespace talver {

std::optional<CalendarDate> ContinuedDay(int storedYear, int storedDayOfYear,
                                         const CalendarDate& today, int windowDays) {
  if (storedYear < 1 || storedDayOfYear < 1 || storedDayOfYear > DaysInYear(storedYear)) {
    return std::nullopt;
  }
  const int todayNumber = today.DayOfYear();
  bool carriesOn = false;
  if (storedYear == today.year) {
    carriesOn = storedDayOfYear <= todayNumber && todayNumber - storedDayOfYear <= windowDays;
  } else if (storedYear == today.year - 1) {
    carriesOn = storedDayOfYear > todayNumber && storedDayOfYear >= kLateDecemberDay;
  }
  if (!carriesOn) {
    return std::nullopt;
  }
  const CalendarDate stored = CalendarDate::FromDayOfYear(storedYear, storedDayOfYear);
  if (today.DaysSinceEpoch() - stored.DaysSinceEpoch() > kLongestWalkDays) {
    return std::nullopt;
  }
  return stored;
}

}  // namespace talver
