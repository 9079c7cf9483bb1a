// The tables of the delivered database, derived from the catalogue, with their column types:
// what --create-database writes and what every statement resolves its names against.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/Catalogue.h"

namespace talver {

enum class ColumnType { Text, Date, Integer, Real };

enum class TableKind { Day, Storm, Ak, SolarIndices, Freshness };

struct ColumnDef {
  std::string name;
  ColumnType type;
};

struct TableDef {
  std::string name;
  TableKind kind;
  HourScheme scheme = HourScheme::BareHours;  // day tables only
  std::vector<ColumnDef> columns;

  // Case-insensitive, as the database resolves names; nullptr when there is none.
  const ColumnDef* FindColumn(std::string_view column) const;
};

// Every table: the stations' day tables in source-list order, then the storm, daily-index,
// solar-index and freshness tables.
const std::vector<TableDef>& Tables();
// Case-insensitive; nullptr for a name the catalogue does not hold.
const TableDef* FindTable(std::string_view name);

// "name" with any double quote doubled.
std::string QuoteIdentifier(std::string_view name);

// The value column of UT hour `hour` (0 … 23) in a scheme: "7" or "0700".
std::string HourColumn(HourScheme scheme, int hour);

// Writes the delivered database: every table with its indexes, and the one row of the
// freshness table. An SQLite file is written in WAL mode and never over an existing file; a
// PostgreSQL database (a connection URI) gets the catalogue unless it holds any of its tables
// already. Throws std::runtime_error.
void CreateDatabase(const std::filesystem::path& location);

// Adds the catalogue tables an existing database lacks, with their indexes, and touches
// nothing else; returns their names. Throws std::runtime_error.
std::vector<std::string> UpgradeDatabase(const std::filesystem::path& location);

}  // namespace talver
