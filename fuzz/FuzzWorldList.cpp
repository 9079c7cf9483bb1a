// The world-list parser on any text, for a station that counts every sounding and for the one
// that sounds at minute 13.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "db/Catalogue.h"
#include "sources/swpc/WorldLists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto stations = talver::WorldListOrder();
  for (const auto* station : stations) {
    if (station != stations.front() && station->listHourMinute.empty()) {
      continue;
    }
    try {
      talver::ParseWorldList(text, *station);
    } catch (const talver::WorldListError&) {
    }
  }
  return 0;
}
