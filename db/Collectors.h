// Several collectors on one PostgreSQL database: the stations' file positions kept in the
// database beside the values they describe, and the election of the one collector that works
// while the others stand by. SQLite has one collector, and its positions stay in talver.INI.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Date.h"
#include "db/SqlConnection.h"

namespace talver {

class Database;

inline constexpr const char* kPositionTable = "talver_position";
inline constexpr const char* kCollectorTable = "talver_collector";

// True where the positions live in the database: on PostgreSQL.
bool KeepsPositions(Database& database);
// Makes the collectors' two tables where they are missing. Raises DatabaseError.
void EnsureCollectorTables(Database& database);
// Every stored position as (settings key, value); none when the table is missing.
std::vector<std::pair<std::string, std::string>> ReadPositions(Database& database);
// The table's rows whole (source, value, updated_at), for a copy of the database.
std::vector<std::vector<SqlValue>> ReadPositionRows(Database& database);
// Writes positions, in the caller's transaction. Raises DatabaseError.
void WritePositions(Database& database,
                    const std::vector<std::pair<std::string, std::string>>& positions,
                    const DateTime& nowUtc);

// A collector as the others name it.
struct CollectorName {
  std::string host;
  std::int64_t pid = 0;
  // "host (pid 1234)".
  std::string Text() const;
  static CollectorName OfThisProcess();
};

// The collector holding a session-level advisory lock on a fixed key works; the lock lives as
// long as its connection, so a collector that dies or loses the server frees it.
class Election {
 public:
  Election(Database& database, CollectorName self);

  // Tries for the lock, first opening again a connection that was lost; true when this
  // collector holds it now.
  bool TryLead();
  // True while this session still holds the lock: false once the connection dropped and came
  // back. Raises DatabaseError when the server cannot be asked (the answer is unknown).
  bool StillLeads();
  // The active collector keeps its row current, so that the others can name it.
  void KeepCurrent(const DateTime& nowUtc);
  // The active collector as its row names it; none when no row can be read.
  std::optional<CollectorName> Active();

 private:
  Database& database_;
  CollectorName self_;
  bool leads_ = false;
};

}  // namespace talver
