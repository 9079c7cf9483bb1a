#include "db/Copy.h"

#include <stdexcept>

#include "db/Collectors.h"
#include "db/Database.h"

namespace talver {

void CopyDatabase(const std::string& from, const std::string& to,
                  const std::function<void(const CopiedTable&)>& copied) {
  try {
    Database source(from, kDefaultBusyTimeoutMs, Access::ReadOnly);
    Database target(to);
    for (const auto& table : Tables()) {
      if (!target.Holds(table.name)) {
        throw std::runtime_error("в базе " + to + " нет таблицы " + table.name +
                                 " (talver --upgrade-database)");
      }
      if (table.kind != TableKind::Freshness &&
          !target.Query("SELECT 1 FROM " + QuoteIdentifier(table.name) + " LIMIT 1").rows.empty()) {
        throw std::runtime_error("в базе " + to + " уже есть данные: таблица " + table.name);
      }
    }
    Transaction transaction(target);
    for (const auto& table : Tables()) {
      if (!source.Holds(table.name)) {
        continue;  // nothing of it to move
      }
      std::string columns;
      std::string marks;
      for (const auto& column : table.columns) {
        columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(column.name);
        marks += marks.empty() ? "?" : ", ?";
      }
      const std::string name = QuoteIdentifier(table.name);
      const SqlRows rows = source.Query("SELECT " + columns + " FROM " + name + " ORDER BY " +
                                        source.OldestFirst(table));
      if (table.kind == TableKind::Freshness) {
        target.Execute("DELETE FROM " + name);
      }
      const std::string insert =
          "INSERT INTO " + name + " (" + columns + ") VALUES (" + marks + ")";
      for (const auto& row : rows.rows) {
        try {
          target.Execute(insert, row);
        } catch (const DatabaseError& error) {
          throw std::runtime_error("таблица " + table.name + ": " + error.what());
        }
      }
      if (copied) {
        copied({table.name, rows.rows.size()});
      }
    }
    // The positions of collectors sharing a server database go with their values.
    if (source.HasTable(kPositionTable)) {
      EnsureCollectorTables(target);
      const auto positions = ReadPositionRows(source);
      for (const auto& row : positions) {
        target.Execute(std::string("INSERT INTO ") + kPositionTable +
                           " (source, value, updated_at) VALUES (?, ?, ?)",
                       row);
      }
      if (copied) {
        copied({kPositionTable, positions.size()});
      }
    }
    transaction.Commit();
  } catch (const DatabaseError& error) {
    throw std::runtime_error(error.what());
  }
}

}  // namespace talver
