#include "sources/HourChoice.h"

#include <map>

namespace talver {

namespace {

constexpr std::int64_t kHourMs = 60 * 60 * 1000;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

std::vector<ChosenHour> ChooseHours(const std::vector<DateTime>& soundings,
                                    const std::function<bool(std::size_t)>& counts) {
  // By the hour's start: the distance of the best sounding so far, and which it is.
  std::map<std::int64_t, std::pair<std::int64_t, std::size_t>> best;
  for (std::size_t i = 0; i < soundings.size(); ++i) {
    if (counts && !counts(i)) {
      continue;
    }
    const std::int64_t at = soundings[i].MillisecondsSinceEpoch();
    const std::int64_t hour = FloorDiv(at + kHourMs / 2, kHourMs) * kHourMs;  // the nearest HH:00
    const std::int64_t distance = at > hour ? at - hour : hour - at;
    if (distance > kHourWindowMs) {
      continue;
    }
    const auto known = best.find(hour);
    // Equally near: the earlier one; at the same moment, the first in the reply.
    const bool better = known == best.end() || distance < known->second.first ||
                        (distance == known->second.first &&
                         at < soundings[known->second.second].MillisecondsSinceEpoch());
    if (better) {
      best[hour] = {distance, i};
    }
  }
  std::vector<ChosenHour> hours;
  for (const auto& [hour, choice] : best) {
    hours.push_back({DateTime::FromMillisecondsSinceEpoch(hour), choice.second});
  }
  return hours;
}

}  // namespace talver
