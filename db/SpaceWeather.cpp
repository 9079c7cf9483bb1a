/*
 * Writes the three space-weather tables and reads back the newest storm row. Each function first
 * asks Database::Holds and does nothing when the table is absent. Statements are assembled with
 * QuoteIdentifier and one "?" per value, and every value list is built in the same order as its
 * column list.
 */
#include "db/SpaceWeather.h"

#include <string>
#include <vector>

namespace talver {

namespace {

// For example, {"a", "b"} gives ("a", "b") VALUES (?, ?).
std::string ColumnList(const std::vector<std::string>& columns) {
  std::string list;
  std::string marks;
  for (const auto& column : columns) {
    list += (list.empty() ? "" : ", ") + QuoteIdentifier(column);
    marks += marks.empty() ? "?" : ", ?";
  }
  return "(" + list + ") VALUES (" + marks + ")";
}

}  // namespace

void WriteF107W(Database& database, double flux, double wolf, const CalendarDate& date) {
  const F107WNames& names = F107WTable();
  if (!database.Holds(names.table)) {
    return;
  }
  const std::string table = QuoteIdentifier(names.table);
  // The order flux, wolf, date matches both the INSERT column list and the three SET assignments
  // below.
  const std::vector<SqlValue> values{flux, wolf, date.Iso()};
  if (database.Query("SELECT 1 FROM " + table).rows.empty()) {
    database.Execute(
        "INSERT INTO " + table + " " + ColumnList({names.flux, names.wolf, names.data}), values);
  } else {
    // No WHERE clause: every row present takes the new values.
    database.Execute("UPDATE " + table + " SET " + QuoteIdentifier(names.flux) + " = ?, " +
                         QuoteIdentifier(names.wolf) + " = ?, " + QuoteIdentifier(names.data) +
                         " = ?",
                     values);
  }
}

void WriteAk(Database& database, const CalendarDate& date, std::int64_t ap,
             const std::array<double, 8>& k) {
  const AkNames& names = AkTable();
  if (!database.Holds(names.table)) {
    return;
  }
  const std::string table = QuoteIdentifier(names.table);
  std::vector<std::string> columns{names.data, names.ap};
  std::vector<SqlValue> values{date.Iso(), ap};
  // k[i] is paired with names.k[i], so names.k must hold at least eight names.
  for (std::size_t i = 0; i < k.size(); ++i) {
    columns.push_back(names.k[i]);
    values.emplace_back(k[i]);
  }
  // 0 rows becomes 1 and 1 becomes 2. With 2 rows the table is emptied first and ends with 1, so
  // it never exceeds two.
  if (database.Query("SELECT 1 FROM " + table).rows.size() > 1) {
    database.Execute("DELETE FROM " + table);
  }
  database.Execute("INSERT INTO " + table + " " + ColumnList(columns), values);
}

void InsertStormLine(Database& database, const CalendarDate& date, int ut,
                     const std::array<double, 8>& values) {
  const StormNames& names = StormTable();
  if (!database.Holds(names.table)) {
    return;
  }
  const std::string table = QuoteIdentifier(names.table);
  const SqlRows existing =
      database.Query("SELECT 1 FROM " + table + " WHERE " + QuoteIdentifier(names.data) +
                         " = ? AND " + QuoteIdentifier(names.ut) + " = ?",
                     {date.Iso(), std::int64_t{ut}});
  if (!existing.rows.empty()) {
    return;  // a stored hour is never changed
  }
  std::vector<std::string> columns{names.data, names.ut, names.hap, names.intAp};
  columns.insert(columns.end(), names.corrections.begin(), names.corrections.end());
  std::vector<SqlValue> row{date.Iso(), std::int64_t{ut}};
  // The row is date, UT, then the eight values. The values pair with Hap, IntAp and
  // names.corrections, so corrections must number six.
  row.insert(row.end(), values.begin(), values.end());
  database.Execute("INSERT INTO " + table + " " + ColumnList(columns), row);
}

std::optional<StormRowCells> LastStormRow(Database& database) {
  const StormNames& names = StormTable();
  if (!database.Holds(names.table)) {
    return std::nullopt;
  }
  const SqlRows last =
      database.Query("SELECT " + QuoteIdentifier(names.ut) + ", " + QuoteIdentifier(names.hap) +
                     ", " + QuoteIdentifier(names.data) + " FROM " + QuoteIdentifier(names.table) +
                     " ORDER BY " + database.NewestFirst(*FindTable(names.table)) + " LIMIT 1");
  if (last.rows.empty()) {
    return std::nullopt;
  }
  return StormRowCells{last.rows[0][0], last.rows[0][1], last.rows[0][2]};
}

void EmptyStorm(Database& database) noexcept {
  // Unlike the writers, this does not check Holds first.
  database.VvodDan("DELETE FROM " + QuoteIdentifier(StormTable().table));
}

}  // namespace talver
