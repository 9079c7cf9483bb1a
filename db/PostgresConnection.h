// A PostgreSQL database on a server, reached by a connection URI; the password comes from
// ~/.pgpass or PGPASSWORD, never from the URI. A connection the server dropped is opened again
// when the next file's work begins.
#pragma once

#include <memory>
#include <string>

#include "db/SqlConnection.h"

struct pg_conn;

namespace talver {

class PostgresConnection final : public SqlConnection {
 public:
  // Raises DatabaseError with libpq's own words when the server cannot be reached.
  PostgresConnection(const std::string& uri, int lockTimeoutMs, Access access);
  ~PostgresConnection() override;

  Dialect Kind() const override { return Dialect::Postgres; }
  void Execute(std::string_view sql, const std::vector<SqlValue>& params) override;
  SqlRows Query(std::string_view sql, const std::vector<SqlValue>& params) override;
  void ExecuteScript(const std::string& sql) override;
  std::vector<std::string> TableNames() override;
  void Begin() override;

 private:
  void Settle();  // the session settings, after every (re)connection

  std::unique_ptr<pg_conn, void (*)(pg_conn*)> conn_;
  int lockTimeoutMs_;
  Access access_;
};

// "?" marks turned into PostgreSQL's "$1", "$2" …; quoted names and texts are left alone.
std::string NumberedParameters(std::string_view sql);

}  // namespace talver
