// The journal loader on any text: the records it keeps, written out and loaded again, are
// the same records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/Journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto records = talver::ParseJournalFile(text);
  std::string written;
  for (const auto& record : records) {
    written += talver::FormatJournalLine(record);
  }
  if (talver::ParseJournalFile(written) != records) {
    __builtin_trap();
  }
  return 0;
}
