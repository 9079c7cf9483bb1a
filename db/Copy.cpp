/*
 * Copies a database into an empty target: its catalogue tables, the tables of user-added stations
 * and the collectors' positions. TablesToCopy first settles which tables to copy, and CopyDatabase
 * then checks that each one exists in the target and is empty before anything is written. Only
 * after that does it begin one transaction, reading each source table oldest first and inserting
 * it row by row. Any failure leaves the transaction uncommitted and is raised as
 * std::runtime_error.
 */
#include "db/Copy.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "db/Collectors.h"
#include "db/Database.h"
#include "db/Schema.h"

namespace talver {
namespace {

bool Names(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The catalogue's tables, then the day tables of the added stations as far as the source holds
// them; the freshness table also carries those stations' freshness columns. A target that lacks
// any of them is refused.
std::vector<TableDef> TablesToCopy(Database& source, Database& target, const std::string& to,
                                   const std::vector<const Station*>& added) {
  std::vector<TableDef> tables = Tables();
  const auto freshness = std::find_if(tables.begin(), tables.end(), [](const TableDef& table) {
    return table.kind == TableKind::Freshness;
  });
  std::vector<TableDef> stationTables;
  for (const Station* station : added) {
    const std::vector<std::string> notInSource = source.MissingForStation(*station);
    const std::vector<std::string> notInTarget = target.MissingForStation(*station);
    // A station table or freshness column that the source lacks is left out, since there is
    // nothing to move. One that the source has but the target lacks stops the copy before any
    // write.
    const auto wanted = [&](const std::string& name) {
      if (Names(notInSource, name)) {
        return false;
      }
      if (Names(notInTarget, name)) {
        throw std::runtime_error("в базе " + to + " нет " + name + " (talver --upgrade-database)");
      }
      return true;
    };
    for (TableDef& table : AddedStationTables(*station)) {
      if (wanted(table.name)) {
        stationTables.push_back(std::move(table));
      }
    }
    // The station's date and time columns are appended once each to the freshness table's
    // definition, so they are copied with the catalogue's own columns.
    for (const std::string* column : {&station->freshness.date, &station->freshness.time}) {
      if (wanted(FreshnessTable() + "." + *column) && !freshness->FindColumn(*column)) {
        freshness->columns.push_back({*column, ColumnType::Text});
      }
    }
  }
  tables.insert(tables.end(), std::make_move_iterator(stationTables.begin()),
                std::make_move_iterator(stationTables.end()));
  return tables;
}

}  // namespace

void CopyDatabase(const std::string& from, const std::string& to,
                  const std::vector<const Station*>& added,
                  const std::function<void(const CopiedTable&)>& copied) {
  try {
    Database source(from, kDefaultBusyTimeoutMs, Access::ReadOnly);
    Database target(to);
    const std::vector<TableDef> tables = TablesToCopy(source, target, to, added);
    // The target is refused if it lacks a table or holds a row in any table but the freshness one,
    // which is expected to hold its row already.
    for (const auto& table : tables) {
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
    for (const auto& table : tables) {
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
      // Reading oldest first makes the target receive rows in the source's order.
      const SqlRows rows = source.Query("SELECT " + columns + " FROM " + name + " ORDER BY " +
                                        source.OldestFirst(table));
      if (table.kind == TableKind::Freshness) {
        // The target's freshness row is deleted so that the source's row replaces it rather than
        // standing beside it.
        target.Execute("DELETE FROM " + name);
      }
      const std::string insert =
          "INSERT INTO " + name + " (" + columns + ") VALUES (" + marks + ")";
      for (const auto& row : rows.rows) {
        // A failing row is reported with its table's name. The throw leaves the transaction
        // uncommitted, so its destructor rolls back everything.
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
      // The position tables are created when missing, in the same transaction, and the source's
      // rows go in whole, timestamps included.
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
