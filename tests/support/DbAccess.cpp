/*
 * Reads cells, row counts and whole-table dumps straight through the Database's Query, quoting
 * every table and column name with QuoteIdentifier and binding each date as its ISO text.
 * DatabaseText walks Tables() and turns each row into one line of cells ended by '|', so two
 * databases compare as plain strings.
 */
#include "tests/support/DbAccess.h"

#include <algorithm>

namespace talver::testing {

std::optional<double> DayValue(Database& db, const std::string& table, const CalendarDate& date,
                               const std::string& column) {
  const SqlRows rows = db.Query("SELECT " + QuoteIdentifier(column) + " FROM " +
                                    QuoteIdentifier(table) + " WHERE \"Data\" = ?",
                                {date.Iso()});
  // No row for the date gives nullopt; with several rows for the date, only the first one's cell
  // is read.
  if (rows.rows.empty()) {
    return std::nullopt;
  }
  return AsNumber(rows.rows.front().front());
}

int RowCount(Database& db, const std::string& table) {
  // count(*) always returns one row of one cell, so rows[0][0] exists even for an empty table.
  return static_cast<int>(
      *AsNumber(db.Query("SELECT count(*) FROM " + QuoteIdentifier(table)).rows[0][0]));
}

int DayRowCount(Database& db, const std::string& table, const CalendarDate& date) {
  return static_cast<int>(
      *AsNumber(db.Query("SELECT count(*) FROM " + QuoteIdentifier(table) + " WHERE \"Data\" = ?",
                         {date.Iso()})
                    .rows[0][0]));
}

std::string DatabaseText(Database& db, bool sorted) {
  std::string text;
  for (const auto& table : Tables()) {
    text += "== " + table.name + "\n";
    std::vector<std::string> rows;
    // PostgreSQL keeps no order of insertion: its rows are compared sorted.
    const bool sqlite = db.Kind() == Dialect::Sqlite;
    for (const auto& row : db.Query("SELECT * FROM " + QuoteIdentifier(table.name) +
                                    (sqlite ? " ORDER BY rowid" : ""))
                               .rows) {
      std::string line;
      for (const auto& cell : row) {
        // Each cell is followed by '|': cells "1" and "2" give "1|2|", and an empty cell still
        // shows as "||".
        line += AsText(cell) + "|";
      }
      rows.push_back(line + "\n");
    }
    if (sorted || !sqlite) {
      std::sort(rows.begin(), rows.end());
    }
    for (const auto& row : rows) {
      text += row;
    }
  }
  return text;
}

}  // namespace talver::testing
