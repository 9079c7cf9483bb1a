// The hourly Parus/AIS parser on any text: it reads or refuses, never more.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sources/parus/ParusFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const talver::ParusRecord record = talver::ZagruzkaDannyh(text);
    if (record.accepted && (record.hour < 0 || record.hour > 23)) {
      __builtin_trap();  // a sounding outside the day's hours would name no column
    }
  } catch (const talver::ParusFormatError&) {
  }
  return 0;
}
