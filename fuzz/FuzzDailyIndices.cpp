// The DSD, AK.txt and daily geomagnetic data parsers on any text; whatever a field holds, a text
// the database would take as a plain number reads as that number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/Text.h"
#include "sources/swpc/DailyIndices.h"

namespace {

void CheckNumber(const std::string& text) {
  if (!talver::IsPlainNumber(text)) {
    return;
  }
  const double expected = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(expected)) {
    return;
  }
  const double read = talver::StrToFloatTolerant(text);
  if (std::fabs(read - expected) > 1e-9 * std::fmax(1.0, std::fabs(expected))) {
    __builtin_trap();  // "1e2" once read as 1.2
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const talver::DailySolarData dsd = talver::ParseDsd(text);
    CheckNumber(dsd.sfi);
    CheckNumber(dsd.w);
  } catch (const talver::IndexFileError&) {
  }
  for (const auto parse : {talver::ParseAk, talver::ParseDgd}) {
    try {
      const talver::DailyGeomagneticData indices = parse(text);
      CheckNumber(indices.ap);
      for (const auto& k : indices.k) {
        CheckNumber(k);
      }
    } catch (const talver::IndexFileError&) {
    }
  }
  CheckNumber(std::string(text.substr(0, 24)));
  return 0;
}
