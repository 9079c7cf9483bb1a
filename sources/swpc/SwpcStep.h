// The space-weather step of each cycle (LoadFileStorm): the daily indices and the world
// lists over one anonymous FTP connection, then the storm corrections over HTTPS.
#pragma once

#include <string>
#include <vector>

#include "sources/Acquisition.h"
#include "sources/FileRequest.h"
#include "sources/swpc/SwpcFtp.h"

namespace talver {

// From [FTP] Host/Port and [URL] SwpcText, with SWPC's own addresses as defaults.
SwpcEndpoints ReadSwpcEndpoints(const Settings& settings);

// The two storm-correction files, yesterday's and today's.
std::vector<FileRequest> PlannedStormRequests(const Acquisition& acquisition,
                                              const SwpcEndpoints& endpoints);

// The step; its FTP files come from `prefetched` when the cycle fetched them ahead.
void LoadFileStorm(Acquisition& acquisition, const SwpcEndpoints& endpoints,
                   SwpcPrefetch* prefetched = nullptr);

}  // namespace talver
