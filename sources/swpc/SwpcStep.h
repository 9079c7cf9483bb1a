// The space-weather step of each cycle (LoadFileStorm): the daily indices and the world
// lists over one anonymous FTP connection, then the storm corrections over HTTPS.
#pragma once

#include <string>
#include <vector>

#include "sources/Acquisition.h"
#include "sources/FileRequest.h"
#include "sources/swpc/SwpcFtp.h"

namespace talver {

// From [FTP] Host/Port and [URL] SwpcText, DSD, AK and Lists, with SWPC's own addresses as
// defaults: the indices and lists over FTP, the storm corrections over HTTPS.
SwpcEndpoints ReadSwpcEndpoints(const Settings& settings);

// Whether any product comes over FTP: otherwise no FTP connection is opened.
bool NeedsFtp(const SwpcEndpoints& endpoints);

// The two storm-correction files, yesterday's and today's.
std::vector<FileRequest> PlannedStormRequests(const Acquisition& acquisition,
                                              const SwpcEndpoints& endpoints);

// What the step fetches over HTTP(S), in its order: the products published there, then the
// storm corrections.
std::vector<FileRequest> PlannedSwpcRequests(const Acquisition& acquisition,
                                             const SwpcEndpoints& endpoints);

// The step; its FTP files come from `prefetched` when the cycle fetched them ahead.
void LoadFileStorm(Acquisition& acquisition, const SwpcEndpoints& endpoints,
                   SwpcPrefetch* prefetched = nullptr);

}  // namespace talver
