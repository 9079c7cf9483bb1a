// The SAO day parser on any text, for the day its first two bytes pick.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sources/sao/SaoFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const int year = 2019 + data[0] % 8;
  const int day = 1 + (data[1] % 255) + (data[0] & 0x80 ? 111 : 0);
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  try {
    const talver::SaoDay parsed = talver::ZagruzkaDannyhDigizond(text, year, day);
    if (parsed.date != talver::CalendarDate::FromDayOfYear(year, day)) {
      __builtin_trap();  // values stored under another day than the file's
    }
  } catch (const talver::SaoFormatError&) {
  }
  return 0;
}
