// The freshness table: each source's newest stored date and time, written after
// every file that brought data and read for the source the operator watches.
#pragma once

#include <string>

#include "db/Catalogue.h"

namespace talver {

class Database;

// "7.10.2019" and "13:00", as the parser of the file read them.
struct FreshnessStamp {
  std::string date;
  std::string time;

  bool operator==(const FreshnessStamp&) const = default;
};

// LastTimeData: stores a source's newest date and time: the stamp (at most 20 characters of each
// text) in the source's two columns of every row. Raises DatabaseError when the update fails.
void LastTimeData(Database& database, const FreshnessColumns& columns, const FreshnessStamp& stamp);

// The source's two columns of the last row; empty texts for NULL or an empty table. Raises
// DatabaseError when they cannot be read.
FreshnessStamp ReadFreshness(Database& database, const FreshnessColumns& columns);

}  // namespace talver
