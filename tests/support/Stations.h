// The stations of the catalogue that tests name often.
#pragma once

#include "db/Catalogue.h"

namespace talver::testing {

inline const Station& Moscow() {
  return StationByKey(kMoscowKey);
}
inline const Station& Novosibirsk() {
  return StationByKey(kNovosibirskKey);
}
inline const Station& Rome() {
  return StationByKey(kRomeKey);
}
inline const Station& Prague() {
  return StationByKey(kPragueKey);
}

}  // namespace talver::testing
