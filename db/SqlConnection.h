// One connection to a database server or file, as the database layer speaks to it: statements
// with "?" for each bound value, rows of typed cells. SQLite and PostgreSQL each have one.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talver {

using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

struct SqlRows {
  std::vector<std::string> columns;
  std::vector<std::vector<SqlValue>> rows;
};

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Dialect { Sqlite, Postgres };

enum class Access {
  ReadWrite,  // the server: WAL turned on and kept
  ReadOnly,   // a reader beside it (talver --status): nothing is written, not even the mode
};

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual Dialect Kind() const = 0;
  // Both raise DatabaseError with the database's own words.
  virtual void Execute(std::string_view sql, const std::vector<SqlValue>& params) = 0;
  virtual SqlRows Query(std::string_view sql, const std::vector<SqlValue>& params) = 0;
  // Runs a script of statements without values (the schema).
  virtual void ExecuteScript(const std::string& sql) = 0;
  // The names of the tables the database holds.
  virtual std::vector<std::string> TableNames() = 0;
  // Begins the work of one file: SQLite takes the write lock at once, waiting for it up to the
  // busy timeout; PostgreSQL first opens again a connection that was lost.
  virtual void Begin() = 0;
};

// True for a PostgreSQL connection URI ("postgresql://…" or "postgres://…").
bool IsPostgresLocation(std::string_view location);

// The connection to a location: a PostgreSQL URI, or else an SQLite file that must exist.
// Raises DatabaseError.
std::unique_ptr<SqlConnection> OpenConnection(const std::string& location, int busyTimeoutMs,
                                              Access access);

}  // namespace talver
