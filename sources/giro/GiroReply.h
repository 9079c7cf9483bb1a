// A reply of the GIRO database's FastChar service (getbest): a pure parser from its text to
// the soundings it lists, each with its confidence score and the characteristics asked for.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/Date.h"

namespace talver {

// A reply that is not a table of soundings: an error the service reports (other than that it
// has no data), a page of another kind, a table without its column line.
class GiroFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The characteristics asked for, in the order of GiroSounding::values.
enum GiroCharacteristic { kGiroFoF2, kGiroFoF1, kGiroFoE, kGiroFoEs, kGiroMD };
inline constexpr std::array<std::string_view, 5> kGiroNames{"foF2", "foF1", "foE", "foEs",
                                                            "M(D)"};

struct GiroSounding {
  DateTime time;   // UTC, to the millisecond as the reply gives it
  int confidence;  // CS: 0 to 100, 999 for manual scaling, -1 when unknown
  // The value of each characteristic as the reply writes it; empty where it gives "---" or
  // lacks the column.
  std::array<std::string, 5> values;
};

struct GiroReply {
  // The service says it has no measurement for the time asked ("STATUS: ERROR (No measurement
  // data …)"): its words. Empty when the reply is a table.
  std::string noData;
  std::vector<std::string> warnings;  // the STATUS: WARNING texts, whole
  std::vector<GiroSounding> soundings;
  std::vector<std::string> leftOut;  // data lines that do not read, as written
};

// Reads the header ("#" lines), the column line ("# Time CS foF2 QD …", whose order the rows
// follow) and the rows. Raises GiroFormatError for a reply that is neither a table nor a
// "no data" answer.
GiroReply ParseGiroReply(std::string_view text);

}  // namespace talver
