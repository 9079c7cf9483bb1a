/*
 * Computes the next quarter-past-the-hour in UTC and keeps an HourlySchedule on the wall clock.
 * ArmSchedule sets the due time and never repeats the last hour run, and ScheduleTick compares it
 * with the clock on each tick. CountdownTitle formats the remaining time for the window title.
 */
#include "engine/Schedule.h"

namespace talver {

std::int64_t TimeNextZapusk(const DateTime& nowUtc) {
  // Worked examples: at 10:05 the next hour is 11:05, so the target is 11:15 and the difference is
  // 70 min, which % 1 h gives as 10 min. At 10:15:00.000 the difference is 60 min, which becomes
  // 0. The difference is always positive, between 15 and 75 min.
  const DateTime nextHour = nowUtc.AddMilliseconds(3600000);
  const DateTime target{nextHour.date, nextHour.hour, 15, 0, 0};
  const std::int64_t difference = target.MillisecondsSinceEpoch() - nowUtc.MillisecondsSinceEpoch();
  return difference % 3600000;
}

namespace {

constexpr std::int64_t kHourMs = 3600000;

}  // namespace

HourlySchedule ArmSchedule(const DateTime& nowUtc, const std::optional<DateTime>& lastRun) {
  DateTime due = nowUtc.AddMilliseconds(TimeNextZapusk(nowUtc));
  if (lastRun && due == *lastRun) {
    due = lastRun->AddMilliseconds(kHourMs);  // an hour is run once, whatever the clock did
  }
  return {due, lastRun};
}

bool ScheduleTick(HourlySchedule& schedule, const DateTime& nowUtc) {
  const std::int64_t left = schedule.due.MillisecondsSinceEpoch() - nowUtc.MillisecondsSinceEpoch();
  // The due time is normally at most an hour ahead. Anything more means the clock went back.
  if (left > kHourMs) {
    schedule = ArmSchedule(nowUtc, schedule.lastRun);  // the clock was set back
    return false;
  }
  if (left > 0) {
    return false;
  }
  // lastRun is recorded before the caller runs the cycle, so re-arming within the same hour skips
  // this HH:15.
  schedule.lastRun = schedule.due;
  return true;
}

std::string CountdownTitle(std::int64_t countdownMs) {
  // For example, 725000 ms gives 12 min and 5 s.
  const std::int64_t minutes = countdownMs / 60000;
  const std::int64_t seconds = countdownMs % 60000 / 1000;
  return "Тальвер (V 5.0.0.10 от 07.10.2019).  До новой загрузки данных: " +
         std::to_string(minutes) + "мин " + std::to_string(seconds) + "с";
}

}  // namespace talver
