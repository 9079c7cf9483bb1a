// The world stations (and those a user adds) as the GIRO database serves them: one request per
// station per cycle for the hours since its newest stored hour, each hour taken from the
// sounding nearest to HH:00, into the station's five day tables.
#pragma once

#include <string>

#include "common/Date.h"
#include "sources/Kind.h"

namespace talver {

// The FastChar request of a station's soundings from `from` to `to` (UTC).
std::string GiroRequestUrl(const std::string& service, const std::string& ursiCode,
                           const DateTime& from, const DateTime& to);

const Kind& GiroKind();

}  // namespace talver
