// The front-ends without a window: one cycle (--once) and the service (--headless).
#pragma once

#include "engine/Engine.h"

namespace talver {

// Start-up without the pauses, one acquisition cycle, and back: 0 when the cycle ran, whatever
// the sources did; 1 when the start-up failed or another talver holds the data folder.
int RunOnce(const EngineOptions& options);

// The engine with its timers until SIGTERM or SIGINT, then the exit sequence; SIGHUP reopens
// Log.txt. Exits 1 at once when the start-up fails or another talver holds the data folder.
int RunHeadless(int argc, char** argv, const EngineOptions& options);

}  // namespace talver
