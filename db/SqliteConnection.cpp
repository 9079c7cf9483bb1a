/*
 * Wraps one SQLite database handle behind the SqlConnection calls. Prepare compiles a statement
 * and binds its parameters in order, and Cell turns each result column back into a SqlValue.
 * Execute and Query are built on those two helpers, and every SQLite failure is raised as a
 * DatabaseError carrying the handle's message. The handle is closed by sqlite3_close when db_
 * goes, and each statement is finalized when its Statement goes, including when an error is
 * thrown.
 */
#include "db/SqliteConnection.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace talver {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement Prepare(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
      SQLITE_OK) {
    throw DatabaseError(sqlite3_errmsg(db));
  }
  // The statement is owned before any binding, so a bind failure that throws still finalizes it.
  Statement statement(raw, &sqlite3_finalize);
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1: params {null, 7} bind ?1 to NULL and ?2 to 7.
    const int index = static_cast<int>(i + 1);
    const SqlValue& value = params[i];
    int result = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
      result = sqlite3_bind_null(raw, index);
    } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
      result = sqlite3_bind_int64(raw, index, *number);
    } else if (const auto* real = std::get_if<double>(&value)) {
      result = sqlite3_bind_double(raw, index, *real);
    } else {
      const auto& text = std::get<std::string>(value);
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go before the statement
      // steps.
      result = sqlite3_bind_text(raw, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT);
    }
    if (result != SQLITE_OK) {
      throw DatabaseError(sqlite3_errmsg(db));
    }
  }
  return statement;
}

// TEXT and BLOB columns both come back as a string, read up to the first zero byte; a null text
// pointer gives an empty string.
SqlValue Cell(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    case SQLITE_NULL:
      return std::monostate{};
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return std::string(text ? text : "");
    }
  }
}

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file, int busyTimeoutMs,
                                   Access access)
    : db_(nullptr, &sqlite3_close), busyTimeoutMs_(busyTimeoutMs) {
  sqlite3* raw = nullptr;
  // No SQLITE_OPEN_CREATE flag is passed, so a missing file fails to open rather than being made.
  const int opened = sqlite3_open_v2(
      file.c_str(), &raw, access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
      nullptr);
  // sqlite3_open_v2 can return a handle even when it fails, so the handle is owned before the
  // check and closed on the throw.
  db_.reset(raw);
  if (opened != SQLITE_OK) {
    const std::string cause = raw ? sqlite3_errmsg(raw) : "sqlite3_open_v2";
    throw DatabaseError(cause + ": " + file.string());
  }
  // Applies to the statements run later, which wait this long on a lock before failing with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(raw, busyTimeoutMs);
}

void SqliteConnection::SwitchToWal() {
  // Readers without write access need the WAL files, so they stay after the last close.
  int persist = 1;
  sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  // The switch takes no busy timeout of its own: another writer at start-up is waited for.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs_);
  for (;;) {
    try {
      Query("PRAGMA journal_mode=WAL", {});
      return;
    } catch (const DatabaseError&) {
      // The code of the last failed call on this handle; only BUSY and LOCKED are retried. With
      // 5000 ms, that is about 100 tries 50 ms apart before the error is rethrown.
      const int code = sqlite3_errcode(db_.get());
      if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) ||
          std::chrono::steady_clock::now() >= end) {
        throw;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

// Steps to the end and drops any rows produced; any result other than SQLITE_DONE throws.
void SqliteConnection::Execute(std::string_view sql, const std::vector<SqlValue>& params) {
  const Statement statement = Prepare(db_.get(), sql, params);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  if (step != SQLITE_DONE) {
    throw DatabaseError(sqlite3_errmsg(db_.get()));
  }
}

SqlRows SqliteConnection::Query(std::string_view sql, const std::vector<SqlValue>& params) {
  const Statement statement = Prepare(db_.get(), sql, params);
  SqlRows result;
  // Column names are read before stepping, so a query that matches no row still reports its
  // columns.
  const int count = sqlite3_column_count(statement.get());
  for (int i = 0; i < count; ++i) {
    result.columns.emplace_back(sqlite3_column_name(statement.get(), i));
  }
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    std::vector<SqlValue> row;
    row.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      row.push_back(Cell(statement.get(), i));
    }
    result.rows.push_back(std::move(row));
  }
  if (step != SQLITE_DONE) {
    throw DatabaseError(sqlite3_errmsg(db_.get()));
  }
  return result;
}

// Runs every semicolon-separated statement without parameters and stops at the first error;
// SQLite's message is copied before it is freed.
void SqliteConnection::ExecuteScript(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "sqlite3_exec";
    sqlite3_free(error);
    throw DatabaseError(message);
  }
}

std::vector<std::string> SqliteConnection::TableNames() {
  std::vector<std::string> names;
  // Only rows whose name is text are kept.
  for (const auto& row : Query("SELECT name FROM sqlite_master WHERE type = 'table'", {}).rows) {
    if (const auto* name = std::get_if<std::string>(&row[0])) {
      names.push_back(*name);
    }
  }
  return names;
}

void SqliteConnection::Begin() {
  // IMMEDIATE takes the write lock at the start, waiting up to the busy timeout, so later writes
  // in the transaction do not fail on another writer's lock.
  Execute("BEGIN IMMEDIATE", {});
}

}  // namespace talver
