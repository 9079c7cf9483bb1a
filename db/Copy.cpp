#include "db/Copy.h"

#include <algorithm>
#include <stdexcept>

#include "db/Collectors.h"
#include "db/Database.h"
#include "db/Schema.h"

namespace talver {
namespace {

// The catalogue's tables, then the day tables of the added stations that the source holds;
// the freshness table also carries those stations' freshness columns.
std::vector<TableDef> TablesToCopy(Database& source, const std::vector<const Station*>& added) {
  std::vector<TableDef> tables = Tables();
  for (const Station* station : added) {
    const std::vector<std::string> lacking = source.MissingForStation(*station);
    const auto lacks = [&](const std::string& name) {
      return std::find(lacking.begin(), lacking.end(), name) != lacking.end();
    };
    for (TableDef& table : AddedStationTables(*station)) {
      if (!lacks(table.name)) {
        tables.push_back(std::move(table));
      }
    }
    for (TableDef& table : tables) {
      if (table.kind != TableKind::Freshness) {
        continue;
      }
      for (const std::string* column : {&station->freshness.date, &station->freshness.time}) {
        if (!lacks(FreshnessTable() + "." + *column) && !table.FindColumn(*column)) {
          table.columns.push_back({*column, ColumnType::Text});
        }
      }
    }
  }
  return tables;
}

}  // namespace

void CopyDatabase(const std::string& from, const std::string& to,
                  const std::vector<const Station*>& added,
                  const std::function<void(const CopiedTable&)>& copied) {
  try {
    Database source(from, kDefaultBusyTimeoutMs, Access::ReadOnly);
    Database target(to);
    const std::vector<TableDef> tables = TablesToCopy(source, added);
    for (const Station* station : added) {
      const std::vector<std::string> inSource = source.MissingForStation(*station);
      for (const std::string& name : target.MissingForStation(*station)) {
        if (std::find(inSource.begin(), inSource.end(), name) == inSource.end()) {
          throw std::runtime_error("в базе " + to + " нет " + name +
                                   " (talver --upgrade-database)");
        }
      }
    }
    for (const auto& table : tables) {
      if (!target.HasTable(table.name)) {
        throw std::runtime_error("в базе " + to + " нет таблицы " + table.name +
                                 " (talver --upgrade-database)");
      }
      if (table.kind != TableKind::Freshness &&
          !target.Query("SELECT 1 FROM " + QuoteIdentifier(table.name) + " LIMIT 1").rows.empty()) {
        throw std::runtime_error("в базе " + to + " уже есть данные: таблица " + table.name);
      }
    }
    Transaction transaction(target);
    for (const auto& table : tables) {
      if (!source.HasTable(table.name)) {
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
