#include "db/Schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "common/Text.h"

namespace talver {

namespace {

std::vector<ColumnDef> DayColumns(HourScheme scheme) {
  const DayRowNames& row = DayRow();
  std::vector<ColumnDef> columns{{row.data, ColumnType::Text},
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

std::vector<TableDef> BuildTables() {
  std::vector<TableDef> tables;
  for (const auto& station : Stations()) {
    for (const auto& table : station.tables) {
      tables.push_back(DayTable(table.name, station.scheme));
    }
  }

  const StormNames& storm = StormTable();
  std::vector<ColumnDef> stormColumns{{storm.data, ColumnType::Text},
                                      {storm.ut, ColumnType::Integer},
                                      {storm.hap, ColumnType::Real},
                                      {storm.intAp, ColumnType::Real}};
  for (const auto& name : storm.corrections) {
    stormColumns.push_back({name, ColumnType::Real});
  }
  tables.push_back(SpaceWeatherTable(storm.table, TableKind::Storm, std::move(stormColumns)));

  const AkNames& ak = AkTable();
  std::vector<ColumnDef> akColumns{{ak.data, ColumnType::Text}, {ak.ap, ColumnType::Integer}};
  for (const auto& name : ak.k) {
    akColumns.push_back({name, ColumnType::Integer});
  }
  tables.push_back(SpaceWeatherTable(ak.table, TableKind::Ak, std::move(akColumns)));

  const F107WNames& f107w = F107WTable();
  tables.push_back(SpaceWeatherTable(f107w.table, TableKind::SolarIndices,
                                     {{f107w.flux, ColumnType::Real},
                                      {f107w.wolf, ColumnType::Real},
                                      {f107w.data, ColumnType::Text}}));

  std::vector<ColumnDef> freshness;
  for (const auto& station : Stations()) {
    freshness.push_back({station.freshness.date, ColumnType::Text});
    freshness.push_back({station.freshness.time, ColumnType::Text});
  }
  tables.push_back(SpaceWeatherTable(FreshnessTable(), TableKind::Freshness, std::move(freshness)));
  return tables;
}

const char* TypeName(ColumnType type) {
  switch (type) {
    case ColumnType::Text:
      return "TEXT";
    case ColumnType::Integer:
      return "INTEGER";
    case ColumnType::Real:
      return "REAL";
  }
  return "";
}

// The statements that make one table and its indexes (and the one row of the freshness table).
std::string CreateTableStatements(const TableDef& table) {
  const DayRowNames& row = DayRow();
  std::string sql = "CREATE TABLE " + QuoteIdentifier(table.name) + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    sql += (i ? ", " : "") + QuoteIdentifier(table.columns[i].name) + " " +
           TypeName(table.columns[i].type);
  }
  sql += ");\n";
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
  if (table.kind == TableKind::Freshness) {
    sql += "INSERT INTO " + QuoteIdentifier(table.name) + " DEFAULT VALUES;\n";
  }
  return sql;
}

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

Connection Open(const std::filesystem::path& file, int flags) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  Connection db(raw, &sqlite3_close);
  if (opened != SQLITE_OK) {
    throw std::runtime_error(raw ? sqlite3_errmsg(raw) : "sqlite3_open_v2");
  }
  return db;
}

void Run(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "sqlite3_exec";
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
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

const std::vector<TableDef>& Tables() {
  static const std::vector<TableDef> tables = BuildTables();
  return tables;
}

const TableDef* FindTable(std::string_view name) {
  for (const auto& table : Tables()) {
    if (EqualsIgnoreCase(table.name, name)) {
      return &table;
    }
  }
  return nullptr;
}

std::string QuoteIdentifier(std::string_view name) {
  return "\"" + StrReplaceAll(name, "\"", "\"\"") + "\"";
}

std::string HourColumn(HourScheme scheme, int hour) {
  if (scheme == HourScheme::BareHours) {
    return std::to_string(hour);
  }
  char name[8];
  std::snprintf(name, sizeof name, "%02d00", hour);
  return name;
}

void CreateDatabase(const std::filesystem::path& file) {
  if (std::filesystem::exists(file)) {
    throw std::runtime_error("файл " + file.string() + " уже существует");
  }
  const Connection db = Open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  std::string sql = "BEGIN;\n";
  for (const auto& table : Tables()) {
    sql += CreateTableStatements(table);
  }
  Run(db.get(), sql + "COMMIT;\n");
  // Delivered in WAL mode, its side files kept: a reader without write access can read it
  // before the server ever ran.
  Run(db.get(), "PRAGMA journal_mode=WAL;");
  int persist = 1;
  sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  Run(db.get(), "SELECT count(*) FROM sqlite_master;");
}

std::vector<std::string> UpgradeDatabase(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) {
    throw std::runtime_error("нет файла " + file.string());
  }
  const Connection db = Open(file, SQLITE_OPEN_READWRITE);
  sqlite3_busy_timeout(db.get(), 60000);
  std::vector<std::string> present;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &raw,
                         nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db.get()));
  }
  const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> query(raw, &sqlite3_finalize);
  while (sqlite3_step(raw) == SQLITE_ROW) {
    present.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
  }
  std::vector<std::string> created;
  std::string sql = "BEGIN IMMEDIATE;\n";
  for (const auto& table : Tables()) {
    const bool found = std::any_of(present.begin(), present.end(), [&](const std::string& name) {
      return EqualsIgnoreCase(name, table.name);
    });
    if (!found) {
      sql += CreateTableStatements(table);
      created.push_back(table.name);
    }
  }
  if (!created.empty()) {
    Run(db.get(), sql + "COMMIT;\n");
  }
  return created;
}

}  // namespace talver
