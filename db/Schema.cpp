/*
 * Builds the catalogue of table definitions from the station list and the space-weather name sets,
 * once, on the first call to Tables(). FindTable and FindFreshnessColumn extend it lazily with the
 * added stations' tables and columns, cached so that returned pointers stay valid. CreateDatabase
 * and UpgradeDatabase turn these definitions into CREATE, ALTER and index statements that run as
 * one script between BEGIN and COMMIT. DatabaseError from the connection leaves both as
 * std::runtime_error.
 */
#include "db/Schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "common/Text.h"
#include "db/SqliteConnection.h"

namespace talver {

namespace {

// Four date columns, then the value columns. Bare hours gives "0" to "24" (25 columns, 29 in all).
// The other scheme steps 15 minutes from 0 to 1440, giving "0000", "0015" … "2400" (97 columns,
// 101 in all).
std::vector<ColumnDef> DayColumns(HourScheme scheme) {
  const DayRowNames& row = DayRow();
  std::vector<ColumnDef> columns{{row.data, ColumnType::Date},
                                 {row.year, ColumnType::Integer},
                                 {row.month, ColumnType::Integer},
                                 {row.day, ColumnType::Integer}};
  if (scheme == HourScheme::BareHours) {
    for (int hour = 0; hour <= 24; ++hour) {
      columns.push_back({std::to_string(hour), ColumnType::Real});
    }
  } else {
    char name[8];
    for (int minutes = 0; minutes <= 24 * 60; minutes += 15) {
      std::snprintf(name, sizeof name, "%02d%02d", minutes / 60, minutes % 60);
      columns.push_back({name, ColumnType::Real});
    }
  }
  return columns;
}

TableDef DayTable(const std::string& name, HourScheme scheme) {
  return TableDef{name, TableKind::Day, scheme, DayColumns(scheme)};
}

TableDef SpaceWeatherTable(const std::string& name, TableKind kind,
                           std::vector<ColumnDef> columns) {
  return TableDef{name, kind, HourScheme::BareHours, std::move(columns)};
}

// Order: every station's day tables in list order, then storm, daily-index, solar-index and
// freshness tables. The freshness table gets one date and one time text column per station.
std::vector<TableDef> BuildTables() {
  std::vector<TableDef> tables;
  for (const auto& station : Stations()) {
    for (const auto& table : station.tables) {
      tables.push_back(DayTable(table.name, station.scheme));
    }
  }

  const StormNames& storm = StormTable();
  std::vector<ColumnDef> stormColumns{{storm.data, ColumnType::Date},
                                      {storm.ut, ColumnType::Integer},
                                      {storm.hap, ColumnType::Real},
                                      {storm.intAp, ColumnType::Real}};
  for (const auto& name : storm.corrections) {
    stormColumns.push_back({name, ColumnType::Real});
  }
  tables.push_back(SpaceWeatherTable(storm.table, TableKind::Storm, std::move(stormColumns)));

  const AkNames& ak = AkTable();
  std::vector<ColumnDef> akColumns{{ak.data, ColumnType::Date}, {ak.ap, ColumnType::Integer}};
  for (const auto& name : ak.k) {
    akColumns.push_back({name, ColumnType::Real});  // K in thirds: 1.33
  }
  tables.push_back(SpaceWeatherTable(ak.table, TableKind::Ak, std::move(akColumns)));

  const F107WNames& f107w = F107WTable();
  tables.push_back(SpaceWeatherTable(f107w.table, TableKind::SolarIndices,
                                     {{f107w.flux, ColumnType::Real},
                                      {f107w.wolf, ColumnType::Real},
                                      {f107w.data, ColumnType::Date}}));

  std::vector<ColumnDef> freshness;
  for (const auto& station : Stations()) {
    freshness.push_back({station.freshness.date, ColumnType::Text});
    freshness.push_back({station.freshness.time, ColumnType::Text});
  }
  tables.push_back(SpaceWeatherTable(FreshnessTable(), TableKind::Freshness, std::move(freshness)));
  return tables;
}

// Dates are ISO text in SQLite, a date on PostgreSQL; values are doubles on both.
const char* TypeName(ColumnType type, Dialect dialect) {
  const bool postgres = dialect == Dialect::Postgres;
  switch (type) {
    case ColumnType::Text:
      return "TEXT";
    case ColumnType::Date:
      return postgres ? "DATE" : "TEXT";
    case ColumnType::Integer:
      return "INTEGER";
    case ColumnType::Real:
      return postgres ? "DOUBLE PRECISION" : "REAL";
  }
  return "";
}

// The statements that make one table and its indexes (and the one row of the freshness table).
std::string CreateTableStatements(const TableDef& table, Dialect dialect) {
  const DayRowNames& row = DayRow();
  std::string sql = "CREATE TABLE " + QuoteIdentifier(table.name) + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    sql += (i ? ", " : "") + QuoteIdentifier(table.columns[i].name) + " " +
           TypeName(table.columns[i].type, dialect);
  }
  sql += ");\n";
  // The unique index on year, month and day allows one row per day, and the second index serves
  // lookups and purges by date.
  if (table.kind == TableKind::Day) {
    sql += "CREATE UNIQUE INDEX " + QuoteIdentifier(table.name + "_day") + " ON " +
           QuoteIdentifier(table.name) + " (" + QuoteIdentifier(row.year) + ", " +
           QuoteIdentifier(row.month) + ", " + QuoteIdentifier(row.day) + ");\n";
    sql += "CREATE INDEX " + QuoteIdentifier(table.name + "_data") + " ON " +
           QuoteIdentifier(table.name) + " (" + QuoteIdentifier(row.data) + ");\n";
  }
  if (table.kind == TableKind::Storm) {
    const StormNames& storm = StormTable();
    sql += "CREATE UNIQUE INDEX " + QuoteIdentifier(storm.table + "_hour") + " ON " +
           QuoteIdentifier(storm.table) + " (" + QuoteIdentifier(storm.data) + ", " +
           QuoteIdentifier(storm.ut) + ");\n";
  }
  // The freshness table gets its single row here, with every column NULL since none declares a
  // default.
  if (table.kind == TableKind::Freshness) {
    sql += "INSERT INTO " + QuoteIdentifier(table.name) + " DEFAULT VALUES;\n";
  }
  return sql;
}

// The catalogue tables a connection holds, and the ones it lacks.
std::vector<std::string> MissingTables(SqlConnection& connection) {
  const bool foldCase = connection.Kind() == Dialect::Sqlite;
  const std::vector<std::string> present = connection.TableNames();
  std::vector<std::string> missing;
  for (const auto& table : Tables()) {
    const bool found = std::any_of(present.begin(), present.end(), [&](const std::string& name) {
      return foldCase ? EqualsIgnoreCase(name, table.name) : name == table.name;
    });
    if (!found) {
      missing.push_back(table.name);
    }
  }
  return missing;
}

// Every name must be known to FindTable. With no names no script runs. On SQLite, BEGIN IMMEDIATE
// takes the write lock before the first CREATE, so the whole catalogue is made in one transaction
// or not at all. The names are returned as given.
std::vector<std::string> CreateTables(SqlConnection& connection,
                                      const std::vector<std::string>& names) {
  std::string sql = connection.Kind() == Dialect::Sqlite ? "BEGIN IMMEDIATE;\n" : "BEGIN;\n";
  for (const auto& name : names) {
    sql += CreateTableStatements(*FindTable(name), connection.Kind());
  }
  if (!names.empty()) {
    connection.ExecuteScript(sql + "COMMIT;\n");
  }
  return names;
}

// A cell that is not text (NULL or a number) reads as the empty string.
std::string AsTextCell(const SqlValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  return text ? *text : std::string();
}

}  // namespace

const ColumnDef* TableDef::FindColumn(std::string_view column) const {
  for (const auto& def : columns) {
    if (EqualsIgnoreCase(def.name, column)) {
      return &def;
    }
  }
  return nullptr;
}

// Built on first use. The function-local static is initialised once, even under concurrent first
// calls.
const std::vector<TableDef>& Tables() {
  static const std::vector<TableDef> tables = BuildTables();
  return tables;
}

// The catalogue is searched without the lock. The mutex guards only the cache of added-station
// tables. A deque keeps earlier elements in place on push_back, so pointers handed out before stay
// valid. A table is built from InternedAddedStations on its first lookup, and later lookups find
// the cached one.
const TableDef* FindTable(std::string_view name) {
  for (const auto& table : Tables()) {
    if (EqualsIgnoreCase(table.name, name)) {
      return &table;
    }
  }
  // The day tables of the added stations, made once and kept, so that the pointer stays valid.
  static std::mutex mutex;
  static std::deque<TableDef> added;
  const std::lock_guard lock(mutex);
  for (const auto& table : added) {
    if (EqualsIgnoreCase(table.name, name)) {
      return &table;
    }
  }
  for (const Station* station : InternedAddedStations()) {
    for (const auto& table : station->tables) {
      if (EqualsIgnoreCase(table.name, name)) {
        added.push_back(DayTable(table.name, station->scheme));
        return &added.back();
      }
    }
  }
  return nullptr;
}

const ColumnDef* FindFreshnessColumn(std::string_view name) {
  // The freshness table is always in the catalogue, so this dereference relies on BuildTables
  // having added it.
  if (const ColumnDef* column = FindTable(FreshnessTable())->FindColumn(name)) {
    return column;
  }
  static std::mutex mutex;
  // Same caching as FindTable: a column of an added station is made on first lookup, and its
  // address stays fixed in the deque.
  static std::deque<ColumnDef> added;
  const std::lock_guard lock(mutex);
  for (const auto& column : added) {
    if (EqualsIgnoreCase(column.name, name)) {
      return &column;
    }
  }
  for (const Station* station : InternedAddedStations()) {
    for (const std::string* column : {&station->freshness.date, &station->freshness.time}) {
      if (EqualsIgnoreCase(*column, name)) {
        added.push_back({*column, ColumnType::Text});
        return &added.back();
      }
    }
  }
  return nullptr;
}

// Built anew on every call and not cached, unlike FindTable.
std::vector<TableDef> AddedStationTables(const Station& station) {
  std::vector<TableDef> tables;
  for (const auto& table : station.tables) {
    tables.push_back(DayTable(table.name, station.scheme));
  }
  return tables;
}

std::string QuoteIdentifier(std::string_view name) {
  // For example, a"b becomes "a""b" with its outer quotes.
  return "\"" + StrReplaceAll(name, "\"", "\"\"") + "\"";
}

// Only whole hours: hour 7 gives "7" or "0700". The quarter-hour columns are never named here.
std::string HourColumn(HourScheme scheme, int hour) {
  if (scheme == HourScheme::BareHours) {
    return std::to_string(hour);
  }
  char name[8];
  std::snprintf(name, sizeof name, "%02d00", hour);
  return name;
}

void CreateDatabase(const std::filesystem::path& location) {
  try {
    if (IsPostgresLocation(location.string())) {
      // 60000 ms is the lock timeout of the connection. The database counts as fresh only when
      // every catalogue table is missing, and a single existing one stops the creation before
      // anything is written.
      const auto connection = OpenConnection(location.string(), 60000, Access::ReadWrite);
      const std::vector<std::string> missing = MissingTables(*connection);
      if (missing.size() != Tables().size()) {
        throw std::runtime_error("в базе " + location.string() + " уже есть таблицы каталога");
      }
      CreateTables(*connection, missing);
      return;
    }
    if (std::filesystem::exists(location)) {
      throw std::runtime_error("файл " + location.string() + " уже существует");
    }
    // The file is made empty first: the server itself never creates one.
    sqlite3* raw = nullptr;
    const int made = sqlite3_open_v2(location.c_str(), &raw,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The message is read before sqlite3_close, which frees the handle it lives in. A null handle
    // leaves only the function name to report, and closing null does nothing.
    const std::string why = raw ? sqlite3_errmsg(raw) : "sqlite3_open_v2";
    sqlite3_close(raw);
    if (made != SQLITE_OK) {
      throw std::runtime_error(why);
    }
    // OpenConnection and SqliteConnection need an existing file, which is why the empty file was
    // made above.
    SqliteConnection connection(location, 60000, Access::ReadWrite);
    std::vector<std::string> all;
    for (const auto& table : Tables()) {
      all.push_back(table.name);
    }
    CreateTables(connection, all);
    // Delivered in WAL mode, its side files kept: a reader without write access can read it
    // before the server ever ran.
    connection.SwitchToWal();
    connection.Query("SELECT count(*) FROM sqlite_master", {});  // opens the WAL files
  } catch (const DatabaseError& error) {
    throw std::runtime_error(error.what());
  }
}

// Missing freshness columns are reported as "table.column". UpgradeDatabase tells them from table
// names by the dot.
std::vector<std::string> MissingForStation(SqlConnection& connection, const Station& station) {
  const bool foldCase = connection.Kind() == Dialect::Sqlite;
  const auto has = [foldCase](const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& known) {
      return foldCase ? EqualsIgnoreCase(known, name) : known == name;
    });
  };
  std::vector<std::string> missing;
  const std::vector<std::string> tables = connection.TableNames();
  for (const auto& table : station.tables) {
    if (!has(tables, table.name)) {
      missing.push_back(table.name);
    }
  }
  // LIMIT 0 returns the column names with no rows, whatever the table holds.
  const std::vector<std::string> columns =
      connection.Query("SELECT * FROM " + QuoteIdentifier(FreshnessTable()) + " LIMIT 0", {})
          .columns;
  for (const std::string* column : {&station.freshness.date, &station.freshness.time}) {
    if (!has(columns, *column)) {
      missing.push_back(FreshnessTable() + "." + *column);
    }
  }
  return missing;
}

std::vector<std::string> UpgradeDatabase(const std::filesystem::path& location,
                                         const std::vector<const Station*>& added) {
  try {
    if (!IsPostgresLocation(location.string()) && !std::filesystem::exists(location)) {
      throw std::runtime_error("нет файла " + location.string());
    }
    // The SQLite file is checked for existence here so its absence gives a plain message. A
    // PostgreSQL URI goes straight to OpenConnection.
    const auto connection = OpenConnection(location.string(), 60000, Access::ReadWrite);
    // Missing catalogue tables are made in a transaction of their own, before the added stations
    // are examined. MissingForStation's freshness query needs that table present.
    std::vector<std::string> made = CreateTables(*connection, MissingTables(*connection));
    std::string sql;
    for (const Station* station : added) {
      for (const std::string& name : MissingForStation(*connection, *station)) {
        const std::size_t dot = name.find('.');
        if (dot == std::string::npos) {
          // FindTable must know the added station's table name for this dereference.
          sql += CreateTableStatements(*FindTable(name), connection->Kind());
        } else {
          sql += "ALTER TABLE " + QuoteIdentifier(FreshnessTable()) + " ADD COLUMN " +
                 QuoteIdentifier(name.substr(dot + 1)) + " " +
                 TypeName(ColumnType::Text, connection->Kind()) + ";\n";
        }
        made.push_back(name);
      }
    }
    // The daily geomagnetic indices give K in thirds (1.33): the K columns hold decimals.
    if (connection->Kind() == Dialect::Postgres) {
      const AkNames& ak = AkTable();
      for (const auto& k : ak.k) {
        const SqlRows type = connection->Query(
            "SELECT data_type FROM information_schema.columns WHERE table_schema = "
            "current_schema() AND table_name = ? AND column_name = ?",
            {ak.table, k});
        if (!type.rows.empty() && AsTextCell(type.rows[0][0]) != "double precision") {
          sql += "ALTER TABLE " + QuoteIdentifier(ak.table) + " ALTER COLUMN " +
                 QuoteIdentifier(k) + " TYPE DOUBLE PRECISION;\n";
          made.push_back(ak.table + "." + k);
        }
      }
    }
    // Added-station tables, freshness columns and K type changes run together in a second
    // transaction. The returned list has catalogue tables first, then station items, then
    // "table.column" entries for the altered K columns.
    if (!sql.empty()) {
      connection->ExecuteScript(
          (connection->Kind() == Dialect::Sqlite ? "BEGIN IMMEDIATE;\n" : "BEGIN;\n") + sql +
          "COMMIT;\n");
    }
    return made;
  } catch (const DatabaseError& error) {
    throw std::runtime_error(error.what());
  }
}

}  // namespace talver
