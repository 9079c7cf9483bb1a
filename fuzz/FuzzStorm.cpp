// The storm-correction parser on any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sources/swpc/Storm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const talver::StormLines storm = talver::ParseStorm(text);
  for (const auto& line : storm.lines) {
    if (line.utText.empty()) {
      __builtin_trap();  // a line without its hour cannot be stored
    }
  }
  return 0;
}
