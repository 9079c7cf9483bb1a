// The one hour rule of every source that sounds more often than once an hour (the GIRO
// database, SAO day files): each UT hour takes its values from the sounding nearest to HH:00
// within 15 minutes either side; a tie goes to the earlier.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "common/Date.h"

namespace talver {

// How far from HH:00 a sounding may lie and still stand for the hour.
inline constexpr std::int64_t kHourWindowMs = 15 * 60 * 1000;

struct ChosenHour {
  DateTime hour;      // HH:00:00.000
  std::size_t index;  // of the sounding that stands for it
};

// The hours that have a sounding, in time order. Soundings `counts` refuses are passed over.
std::vector<ChosenHour> ChooseHours(const std::vector<DateTime>& soundings,
                                    const std::function<bool(std::size_t)>& counts = {});

}  // namespace talver
