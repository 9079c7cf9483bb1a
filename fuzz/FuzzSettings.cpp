// The settings reader on any text: it gives a value or refuses the whole text, never a value
// read past a byte it stopped at.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    for (const char* key : {"FileName", "Moscow", "Online"}) {
      for (const char* section : {"FILE", "URL", "INET"}) {
        const std::string value = talver::SettingsValue(text, section, key);
        if (value.find('\0') != std::string::npos) {
          __builtin_trap();
        }
      }
    }
    if (text.find('\0') != std::string_view::npos) {
      __builtin_trap();  // a text with a NUL must be refused
    }
  } catch (const talver::SettingsReadError&) {
  }
  return 0;
}
