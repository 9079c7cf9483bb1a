// The space-weather tables: the latest solar indices, the daily Ap and K indices and the
// storm-time correction lines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/Date.h"
#include "db/Database.h"

namespace talver {

// Each write is skipped when this database lacks its table, and raises DatabaseError when a
// statement fails.

// The solar-index table keeps one row: inserted into an empty table, otherwise every row is
// overwritten.
void WriteF107W(Database& database, double flux, double wolf, const CalendarDate& date);

// The daily-index table keeps at most two rows: it is emptied when it holds more than one, then
// gets the new row.
void WriteAk(Database& database, const CalendarDate& date, std::int64_t ap,
             const std::array<double, 8>& k);

// Inserts one correction line unless the table has a row of that date and UT hour already.
// `values` are Hap, IntAp and the six corrections.
void InsertStormLine(Database& database, const CalendarDate& date, int ut,
                     const std::array<double, 8>& values);

// UT, Hap and Data of the last storm row, as stored; nullopt when the table is empty.
struct StormRowCells {
  SqlValue ut;
  SqlValue hap;
  SqlValue data;
};
std::optional<StormRowCells> LastStormRow(Database& database);

// Empties the storm table (the exit sequence); a failure changes nothing.
void EmptyStorm(Database& database) noexcept;

}  // namespace talver
