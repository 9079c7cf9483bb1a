#include "engine/Schedule.h"

#include <gtest/gtest.h>

namespace talver {
namespace {

TEST(TimeNextZapusk, CountsDownToTheNextQuarterPast) {
  const struct {
    DateTime now;
    std::int64_t countdown;
  } cases[] = {
      {{{2019, 10, 7}, 10, 5, 20, 0}, (9 * 60 + 40) * 1000},
      {{{2019, 10, 7}, 10, 40, 0, 0}, 35 * 60 * 1000},
      {{{2019, 10, 7}, 10, 14, 59, 999}, 1},
      {{{2019, 10, 7}, 10, 15, 0, 0}, 0},
      {{{2019, 10, 7}, 23, 30, 0, 0}, 45 * 60 * 1000},
      {{{2019, 12, 31}, 23, 59, 59, 0}, (15 * 60 + 1) * 1000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeNextZapusk(c.now), c.countdown) << c.now.Text();
  }
}

TEST(CountdownTitle, PlainMinutesAndSeconds) {
  EXPECT_EQ(CountdownTitle((12 * 60 + 5) * 1000),
            "Тальвер (V 5.0.0.10 от 07.10.2019).  До новой загрузки данных: 12мин 5с");
  EXPECT_EQ(CountdownTitle(65000),
            "Тальвер (V 5.0.0.10 от 07.10.2019).  До новой загрузки данных: 1мин 5с");
  EXPECT_EQ(CountdownTitle(0),
            "Тальвер (V 5.0.0.10 от 07.10.2019).  До новой загрузки данных: 0мин 0с");
}

DateTime At(int hour, int minute, int second = 0, int millisecond = 0, int day = 7) {
  return DateTime{{2019, 10, day}, hour, minute, second, millisecond};
}

// The schedule against the wall clock: each tick looks at the clock, whatever happened between
// two ticks. A row: where the schedule was armed, then the clock at each tick; the ticks that
// run a cycle (the schedule is armed again from the clock right after), and where it ends.
TEST(HourlySchedule, FollowsTheClockThroughSuspendsStopsAndSteps) {
  const struct {
    const char* what;
    DateTime armed;
    std::vector<DateTime> ticks;
    std::vector<int> cycles;  // the ticks that ran a cycle
    DateTime due;             // at the end
  } cases[] = {
      {"normal ticks", At(10, 5, 20), {At(10, 14, 58), At(10, 14, 59), At(10, 15, 0), At(10, 15, 1)},
       {2}, At(11, 15)},
      {"armed at HH:15:00.000 the cycle runs at the next tick", At(10, 15, 0), {At(10, 15, 1)},
       {0}, At(11, 15)},
      {"a 3-hour suspend: one cycle on waking, then the next HH:15", At(10, 5),
       {At(10, 10), At(13, 20), At(13, 20, 1)}, {1}, At(14, 15)},
      {"stopped across HH:15 (SIGSTOP)", At(10, 14, 50), {At(10, 14, 51), At(10, 16, 30)}, {1},
       At(11, 15)},
      {"late ticks", At(10, 5), {At(10, 14, 55), At(10, 15, 7)}, {1}, At(11, 15)},
      {"the clock stepped forward", At(10, 20), {At(10, 21), At(12, 30)}, {1}, At(13, 15)},
      {"the clock stepped back after a cycle: that hour is not run again", At(10, 5),
       {At(10, 15, 0, 300), At(10, 5), At(10, 15), At(10, 16)}, {0}, At(11, 15)},
      {"the clock stepped back before the cycle", At(10, 5), {At(10, 10), At(9, 50), At(9, 59)},
       {}, At(10, 15)},
      {"the clock stepped back two hours after a cycle", At(10, 5),
       {At(10, 15), At(8, 14, 59), At(8, 15)}, {0, 2}, At(9, 15)},
  };
  for (const auto& c : cases) {
    HourlySchedule schedule = ArmSchedule(c.armed, std::nullopt);
    std::vector<int> cycles;
    for (std::size_t i = 0; i < c.ticks.size(); ++i) {
      if (ScheduleTick(schedule, c.ticks[i])) {
        cycles.push_back(static_cast<int>(i));
        schedule = ArmSchedule(c.ticks[i], schedule.lastRun);
      }
    }
    EXPECT_EQ(cycles, c.cycles) << c.what;
    EXPECT_EQ(schedule.due, c.due) << c.what;
  }
}

}  // namespace
}  // namespace talver
