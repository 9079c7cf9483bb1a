// `talver --status`: every source with its last file taken, the freshness of its newest value
// and its outcome in the last cycle. It only reads (the database read-only, the settings file,
// status.json), so it is safe beside a running server.
#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "services/SourceStatus.h"

namespace talver {

// One line per source, in aligned columns, the freshness as a word; first, where collectors
// share the database, what this one is ("Сборщик: резерв: данные собирает …").
std::string StatusTable(const std::vector<SourceStateView>& rows,
                        const std::string& collector = "");
// The same for monitoring scripts.
std::string StatusJson(const std::vector<SourceStateView>& rows, const std::string& collector = "");

// Prints the sources of the data folder; 0 when every source the server fetches is fresh,
// 1 otherwise or when they cannot be read.
int RunStatus(const std::filesystem::path& programFolder, bool json, std::ostream& out,
              std::ostream& err);

}  // namespace talver
