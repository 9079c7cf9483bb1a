// The digisonde stations (Prague): one SAO day file per day, named after the station, the year
// and the day of the year, walked from the day of the last file taken up to today. Today's
// file grows during the day, so it is fetched again on every cycle.
#pragma once

#include <string>

#include "common/Date.h"
#include "db/Catalogue.h"
#include "sources/Kind.h"

namespace talver {

// "PQ052_2019280.SAO".
std::string SaoFileName(const Station& station, const CalendarDate& day);

const Kind& SaoKind();

}  // namespace talver
