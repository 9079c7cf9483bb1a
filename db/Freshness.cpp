/*
 * Stores and reads a source's freshness stamp in that source's two columns of the freshness table.
 * LastTimeData skips a database without the table, and ReadFreshness returns empty texts when no
 * row comes back.
 */
#include "db/Freshness.h"

#include "db/Database.h"

namespace talver {

namespace {

// Keeps the first 20 chars of the string, so a longer text is cut rather than refused.
std::string Bound(const std::string& text) {
  return text.substr(0, 20);
}

const ColumnDef& FreshnessColumn(std::string_view column) {
  const ColumnDef* def = FindFreshnessColumn(column);
  if (!def) {
    throw DatabaseError("в таблице " + FreshnessTable() + " нет столбца " + std::string(column));
  }
  return *def;
}

}  // namespace

void LastTimeData(Database& database, const FreshnessColumns& columns,
                  const FreshnessStamp& stamp) {
  if (!database.Holds(FreshnessTable())) {
    return;
  }
  // There is no WHERE clause, so every row gets the stamp.
  database.Execute("UPDATE " + QuoteIdentifier(FreshnessTable()) + " SET " +
                       QuoteIdentifier(FreshnessColumn(columns.date).name) + " = ?, " +
                       QuoteIdentifier(FreshnessColumn(columns.time).name) + " = ?",
                   {Bound(stamp.date), Bound(stamp.time)});
}

FreshnessStamp ReadFreshness(Database& database, const FreshnessColumns& columns) {
  const SqlRows rows =
      database.Query("SELECT " + QuoteIdentifier(FreshnessColumn(columns.date).name) + ", " +
                     QuoteIdentifier(FreshnessColumn(columns.time).name) + " FROM " +
                     QuoteIdentifier(FreshnessTable()) + " ORDER BY " +
                     database.NewestFirst(*FindTable(FreshnessTable())) + " LIMIT 1");
  if (rows.rows.empty()) {
    return {};
  }
  return {AsText(rows.rows[0][0]), AsText(rows.rows[0][1])};
}

}  // namespace talver
