// The connection to the ionospheric database and the write operations every source uses.
// Values are always bound parameters; table and column names come from the catalogue.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/Date.h"
#include "db/Schema.h"
#include "db/SqlConnection.h"

namespace talver {

// what() is the whole D0CCAE0C message, ready to be shown.
class DatabaseOpenError : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// The D0CCAE0C message for a failed open with its cause.
std::string DatabaseOpenMessage(std::string_view cause);

inline constexpr int kDefaultBusyTimeoutMs = 60000;

class Database {
 public:
  // Opens an existing file read-write (never creates one) and turns on WAL, kept in place after
  // the last connection closes so that read-only readers keep working, with a busy timeout so
  // that readers never make a write fail. A file holding none of the catalogue's tables is
  // refused; one that lacks some opens, and MissingTables() names them.
  explicit Database(const std::filesystem::path& file, int busyTimeoutMs = kDefaultBusyTimeoutMs,
                    Access access = Access::ReadWrite);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Dialect Kind() const { return connection_->Kind(); }
  void Execute(std::string_view sql, const std::vector<SqlValue>& params = {});
  SqlRows Query(std::string_view sql, const std::vector<SqlValue>& params = {});
  // Begins the work of one file (Transaction does).
  void Begin() { connection_->Begin(); }
  // ORDER BY terms that put the newest row of a table first: SQLite's insertion order; on
  // PostgreSQL the day rows by their day, the storm hours by date and hour, others by where
  // the row lies.
  std::string NewestFirst(const TableDef& table) const { return RowOrder(table, " DESC"); }
  std::string OldestFirst(const TableDef& table) const { return RowOrder(table, ""); }

  // VvodDan: executes one statement and discards any error: for the exit sequence, where nothing is
  // left to report to.
  void VvodDan(std::string_view sql, const std::vector<SqlValue>& params = {}) noexcept;

  // VvodDanBD: writes one value into the day row (year, month, day) of a table; with a previous
  // day, also into its last column ("24"). A value text that is not a plain number, a table or
  // column the catalogue does not hold, or a table this database lacks, writes nothing. A
  // statement that fails raises DatabaseError.
  void VvodDanBD(std::string_view table, int year, int month, int day, std::string_view column,
                 std::string_view value,
                 const std::optional<CalendarDate>& previousDay = std::nullopt);

  // InsertFile: creates the missing day rows of a date in a Parus station's tables, found by Year,
  // Month and Day. Raises DatabaseError.
  void InsertFile(const Station& station, const CalendarDate& date);

  // Creates the day row of a date when the table has none with that Data. Raises
  // DatabaseError.
  void EnsureDayRow(std::string_view table, const CalendarDate& date);

  // What of a station a user added this database lacks (tables, freshness columns), by name.
  std::vector<std::string> MissingForStation(const Station& station);

  // Catalogue tables this database does not hold; writes to them are skipped.
  const std::vector<std::string>& MissingTables() const { return missing_; }
  bool Holds(std::string_view table) const;
  // Whether the database holds a table of any name now, as it says (not only the catalogue's).
  bool HasTable(std::string_view table);

  // One column of a day table over the rows dated `first` … `last`, as stored.
  std::vector<SqlValue> DayColumnBetween(std::string_view table, std::string_view column,
                                         const CalendarDate& first, const CalendarDate& last);
  // The day rows of a table dated `first` … `last` (by Data) or dated `day` (by Year, Month
  // and Day): their Data, Year, Month and Day, then the value columns asked for.
  SqlRows DayRowsOf(std::string_view table, const std::vector<std::string>& columns,
                    const CalendarDate& first, const CalendarDate& last, const CalendarDate& day);
  // One cell of the day row found by Year, Month and Day; nullopt when there is no such row.
  std::optional<SqlValue> DayCell(std::string_view table, std::string_view column,
                                  const CalendarDate& date);

 private:
  const TableDef& CatalogueTable(std::string_view table) const;
  const ColumnDef& CatalogueColumn(const TableDef& table, std::string_view column) const;
  std::string RowOrder(const TableDef& table, const std::string& direction) const;

  std::unique_ptr<SqlConnection> connection_;
  std::vector<std::string> missing_;
};

// The database work of one file: begun when made (waiting for the write lock up to the busy
// timeout), committed by Commit(), rolled back when it ends without. Raises DatabaseError.
class Transaction {
 public:
  explicit Transaction(Database& database);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Database& database_;
  bool open_ = true;
};

// Numeric value of a result cell (integer or real); nullopt for NULL or text.
std::optional<double> AsNumber(const SqlValue& value);
// Text of a result cell; numbers are formatted, NULL is empty.
std::string AsText(const SqlValue& value);

}  // namespace talver
