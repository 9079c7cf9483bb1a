// The hourly schedule: cycles run at a quarter past every UT hour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/Date.h"

namespace talver {

// TimeNextZapusk: milliseconds from now to the next HH:15:00 UTC. The whole hours of the
// difference to "the next hour at minute 15" are dropped, which is what makes the target
// the next quarter past, never more than an hour away.
std::int64_t TimeNextZapusk(const DateTime& nowUtc);

// The schedule kept against the wall clock, not by counting timer ticks: a suspend, a stopped
// process, ticks that come late or a clock stepped by NTP cannot shift it off HH:15.
struct HourlySchedule {
  DateTime due;                     // the HH:15:00 UTC the next cycle is due at
  std::optional<DateTime> lastRun;  // the HH:15 of the last cycle the schedule started
};

// Arms the schedule from the clock: the next HH:15 (now itself at HH:15:00.000), but never the
// one whose cycle ran last (a clock stepped back within the hour would run it again).
HourlySchedule ArmSchedule(const DateTime& nowUtc, const std::optional<DateTime>& lastRun);

// One tick of the schedule: true when its cycle is due (also long after its HH:15, as after a
// suspend); the caller runs it and arms the schedule again. A clock stepped back more than an
// hour behind the due time arms it again from the clock.
bool ScheduleTick(HourlySchedule& schedule, const DateTime& nowUtc);

// The window title during the countdown: "…До новой загрузки данных: 12мин 5с".
std::string CountdownTitle(std::int64_t countdownMs);

inline constexpr const char* kDesignTitle = "Тальвер. V 5.0.0.10 от 07.10.2019";
inline constexpr const char* kOfflineTitle = "Тальвер (v 5.0.0.10). ИНТЕРНЕТ ОТКЛЮЧЕН!!!";
// A standby's title, before "данные собирает host (pid N)".
inline constexpr const char* kStandbyTitle = "Тальвер (v 5.0.0.10). РЕЗЕРВ: ";

}  // namespace talver
