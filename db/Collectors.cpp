/*
 * Keeps collector state in the database and elects one active collector among processes. Positions
 * and the active collector's name live in two tables, which EnsureCollectorTables must create
 * before any write. Election takes a PostgreSQL session-level advisory lock. TryLead takes or
 * re-confirms the lock, StillLeads checks pg_locks for it in the current session, and KeepCurrent
 * records this process as the 'active' row that Active reads back.
 */
#include "db/Collectors.h"

#include <unistd.h>

#include <climits>

#include "db/Database.h"

namespace talver {

namespace {

// "talver" in ASCII: the key no other program on the server is likely to take.
constexpr std::int64_t kCollectorLockKey = 0x74616C766572;

}  // namespace

// Positions are kept only on the Postgres dialect.
bool KeepsPositions(Database& database) {
  return database.Kind() == Dialect::Postgres;
}

// IF NOT EXISTS makes repeated calls harmless.
void EnsureCollectorTables(Database& database) {
  database.Execute(
      std::string("CREATE TABLE IF NOT EXISTS ") + kPositionTable +
      " (source TEXT PRIMARY KEY, value TEXT NOT NULL, updated_at TIMESTAMP NOT NULL)");
  database.Execute(std::string("CREATE TABLE IF NOT EXISTS ") + kCollectorTable +
                   " (role TEXT PRIMARY KEY, host TEXT NOT NULL, pid BIGINT NOT NULL, "
                   "since TIMESTAMP NOT NULL, updated_at TIMESTAMP NOT NULL)");
}

// A missing table gives an empty list, so a run before the tables exist reads nothing.
std::vector<std::pair<std::string, std::string>> ReadPositions(Database& database) {
  std::vector<std::pair<std::string, std::string>> positions;
  if (!database.HasTable(kPositionTable)) {
    return positions;
  }
  for (const auto& row :
       database.Query(std::string("SELECT source, value FROM ") + kPositionTable).rows) {
    positions.emplace_back(AsText(row[0]), AsText(row[1]));
  }
  return positions;
}

// Unlike ReadPositions, this does not check for the table first.
std::vector<std::vector<SqlValue>> ReadPositionRows(Database& database) {
  return database
      .Query(std::string("SELECT source, value, updated_at FROM ") + kPositionTable +
             " ORDER BY source")
      .rows;
}

// Each pair is written by its own upsert, and every row gets the same nowUtc time.
void WritePositions(Database& database,
                    const std::vector<std::pair<std::string, std::string>>& positions,
                    const DateTime& nowUtc) {
  for (const auto& [key, value] : positions) {
    database.Execute(std::string("INSERT INTO ") + kPositionTable +
                         " (source, value, updated_at) VALUES (?, ?, ?) ON CONFLICT (source) DO "
                         "UPDATE SET value = EXCLUDED.value, updated_at = EXCLUDED.updated_at",
                     {key, value, nowUtc.date.Iso() + " " + nowUtc.TimeText()});
  }
}

// The result looks like "host (pid 1234)".
std::string CollectorName::Text() const {
  return host + " (pid " + std::to_string(pid) + ")";
}

CollectorName CollectorName::OfThisProcess() {
  char host[HOST_NAME_MAX + 1] = {};
  // Passing one less than the buffer size keeps the zeroed last byte as a terminator even if the
  // name is cut short.
  gethostname(host, sizeof host - 1);
  return {host, static_cast<std::int64_t>(getpid())};
}

Election::Election(Database& database, CollectorName self)
    : database_(database), self_(std::move(self)) {}

// A process that believes it leads only re-checks. A DatabaseError during that check falls through
// to a fresh try.
bool Election::TryLead() {
  try {
    if (leads_ && StillLeads()) {
      return true;
    }
  } catch (const DatabaseError&) {
    // The connection is gone, and the lock with it: a new one asks again.
  }
  // The lock is session-level, so it outlives this transaction's commit.
  Transaction transaction(database_);  // opens again a connection that was lost
  const auto rows = database_.Query("SELECT pg_try_advisory_lock(?)", {kCollectorLockKey}).rows;
  transaction.Commit();
  // Any result other than 1, including no row, means another session holds the lock.
  leads_ = !rows.empty() && AsNumber(rows[0][0]).value_or(0) == 1;  // a bool arrives as 1 or 0
  return leads_;
}

// This counts advisory locks granted to the current backend for this key. A count of zero clears
// leads_.
bool Election::StillLeads() {
  if (!leads_) {
    return false;
  }
  // A bigint key shows in pg_locks as its high and low halves. A connection that was lost and
  // opened again is a new session, which holds no lock.
  const auto rows =
      database_
          .Query(
              "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND granted AND "
              "pid = pg_backend_pid() AND classid = ? AND objid = ? AND objsubid = 1",
              {kCollectorLockKey >> 32, kCollectorLockKey & 0xFFFFFFFF})
          .rows;
  leads_ = !rows.empty() && AsNumber(rows[0][0]).value_or(0) > 0;
  return leads_;
}

// The upsert keeps `since` when the same host and pid already own the row, and resets it to now
// when another collector takes over. updated_at always becomes now.
void Election::KeepCurrent(const DateTime& nowUtc) {
  const std::string now = nowUtc.date.Iso() + " " + nowUtc.TimeText();
  database_.Execute(std::string("INSERT INTO ") + kCollectorTable +
                        " (role, host, pid, since, updated_at) VALUES ('active', ?, ?, ?, ?) "
                        "ON CONFLICT (role) DO UPDATE SET host = EXCLUDED.host, pid = "
                        "EXCLUDED.pid, since = CASE WHEN " +
                        kCollectorTable + ".pid = EXCLUDED.pid AND " + kCollectorTable +
                        ".host = EXCLUDED.host THEN " + kCollectorTable +
                        ".since ELSE EXCLUDED.since END, updated_at = EXCLUDED.updated_at",
                    {self_.host, self_.pid, now, now});
}

// This returns nullopt when there is no row or on any DatabaseError. A pid that is not a number
// reads as 0.
std::optional<CollectorName> Election::Active() {
  try {
    const auto rows = database_
                          .Query(std::string("SELECT host, pid FROM ") + kCollectorTable +
                                 " WHERE role = 'active'")
                          .rows;
    if (rows.empty()) {
      return std::nullopt;
    }
    return CollectorName{AsText(rows[0][0]),
                         static_cast<std::int64_t>(AsNumber(rows[0][1]).value_or(0))};
  } catch (const DatabaseError&) {
    return std::nullopt;
  }
}

}  // namespace talver
