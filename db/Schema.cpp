#include "db/Schema.h"

#include <sqlite3.h>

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

std::string CreateStatements() {
  const DayRowNames& row = DayRow();
  std::string sql = "BEGIN;\n";
  for (const auto& table : Tables()) {
    sql += "CREATE TABLE " + QuoteIdentifier(table.name) + " (";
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
  }
  const StormNames& storm = StormTable();
  sql += "CREATE UNIQUE INDEX " + QuoteIdentifier(storm.table + "_hour") + " ON " +
         QuoteIdentifier(storm.table) + " (" + QuoteIdentifier(storm.data) + ", " +
         QuoteIdentifier(storm.ut) + ");\n";
  sql += "INSERT INTO " + QuoteIdentifier(FreshnessTable()) + " DEFAULT VALUES;\n";
  sql += "COMMIT;\n";
  return sql;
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
  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  if (opened != SQLITE_OK) {
    throw std::runtime_error(raw ? sqlite3_errmsg(raw) : "sqlite3_open_v2");
  }
  char* error = nullptr;
  if (sqlite3_exec(db.get(), CreateStatements().c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "sqlite3_exec";
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

}  // namespace talver
