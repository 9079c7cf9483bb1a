// The SQLite file of the database: opened read-write without ever creating it, in WAL mode kept
// in place after the last connection closes, with a busy timeout so readers never fail a write.
#pragma once

#include <filesystem>
#include <memory>

#include "db/SqlConnection.h"

struct sqlite3;

namespace talver {

class SqliteConnection final : public SqlConnection {
 public:
  // Raises DatabaseError when the file cannot be opened.
  SqliteConnection(const std::filesystem::path& file, int busyTimeoutMs, Access access);

  Dialect Kind() const override { return Dialect::Sqlite; }
  void Execute(std::string_view sql, const std::vector<SqlValue>& params) override;
  SqlRows Query(std::string_view sql, const std::vector<SqlValue>& params) override;
  void ExecuteScript(const std::string& sql) override;
  std::vector<std::string> TableNames() override;
  void Begin() override;

  // WAL, kept after the last close so that readers without write access keep working; a
  // writer at start-up is waited for.
  void SwitchToWal();

 private:
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db_;
  int busyTimeoutMs_;
};

}  // namespace talver
