// Every source of the list at a glance: the last file taken, how fresh its newest value is and
// what became of it in the last cycle. The sources view and `talver --status` show it.
#pragma once

#include <vector>

#include "common/Date.h"
#include "services/Settings.h"
#include "services/SourceStatus.h"

namespace talver {

class Database;

// One row per source, in list order. A source the server never fetches shows as not acquired
// whatever the outcomes hold.
std::vector<SourceStateView> SourcesOverview(Database& database, const Settings& settings,
                                             const std::vector<SourceOutcome>& outcomes,
                                             const DateTime& nowUtc);

// True when every source the server fetches is fresh: what a monitoring check asks.
bool AllAcquiredFresh(const std::vector<SourceStateView>& rows);

}  // namespace talver
