// The tables of the delivered database, derived from the catalogue, with their column types:
// what --create-database writes and what every statement resolves its names against.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/Catalogue.h"

namespace talver {

class SqlConnection;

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
// Case-insensitive; nullptr for a name neither the catalogue nor a station added in this run
// holds.
const TableDef* FindTable(std::string_view name);
// A freshness column of the catalogue or of a station added in this run; nullptr for another.
const ColumnDef* FindFreshnessColumn(std::string_view name);
// The day tables of a station added by a user, as --upgrade-database makes them.
std::vector<TableDef> AddedStationTables(const Station& station);

// "name" with any double quote doubled.
std::string QuoteIdentifier(std::string_view name);

// The value column of UT hour `hour` (0 … 23) in a scheme: "7" or "0700".
std::string HourColumn(HourScheme scheme, int hour);

// Writes the delivered database: every table with its indexes, and the one row of the
// freshness table. An SQLite file is written in WAL mode and never over an existing file; a
// PostgreSQL database (a connection URI) gets the catalogue unless it holds any of its tables
// already. Throws std::runtime_error.
void CreateDatabase(const std::filesystem::path& location);

// Adds what an existing database lacks, and touches nothing else: the catalogue's tables and
// the added stations' day tables, with their indexes, the added stations' freshness columns,
// and on PostgreSQL decimal K columns in the daily-index table. Returns what it made, by name.
// Throws std::runtime_error.
std::vector<std::string> UpgradeDatabase(const std::filesystem::path& location,
                                         const std::vector<const Station*>& added = {});

// What of an added station a connection's database lacks: its day tables and its freshness
// columns, by name.
std::vector<std::string> MissingForStation(SqlConnection& connection, const Station& station);

}  // namespace talver
