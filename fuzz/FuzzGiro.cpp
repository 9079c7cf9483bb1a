// The GIRO reply parser and the hour rule on any text: every hour chosen is an hour, in order,
// and stands on a counted sounding within 15 minutes of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "sources/HourChoice.h"
#include "sources/giro/GiroReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const talver::GiroReply reply = talver::ParseGiroReply(text);
    std::vector<talver::DateTime> times;
    for (const auto& sounding : reply.soundings) {
      times.push_back(sounding.time);
    }
    const auto counts = [&](std::size_t i) { return reply.soundings[i].confidence != 0; };
    const auto hours = talver::ChooseHours(times, counts);
    for (std::size_t i = 0; i < hours.size(); ++i) {
      const auto& chosen = hours[i];
      if (chosen.index >= times.size() || !counts(chosen.index) || chosen.hour.minute != 0 ||
          chosen.hour.second != 0 || chosen.hour.millisecond != 0 ||
          std::llabs(times[chosen.index].MillisecondsSinceEpoch() -
                     chosen.hour.MillisecondsSinceEpoch()) > talver::kHourWindowMs ||
          (i > 0 && !(hours[i - 1].hour < chosen.hour))) {
        __builtin_trap();
      }
    }
  } catch (const talver::GiroFormatError&) {
  }
  return 0;
}
