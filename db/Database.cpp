/*
 * Opens an SQLite file or a PostgreSQL URI behind one SqlConnection and records which catalogue
 * tables it lacks. It builds every day-table statement from catalogue names, with values bound as
 * parameters. Writers call Holds to skip tables this database does not have, and readers get
 * DatabaseError through CatalogueTable and CatalogueColumn for names the catalogue does not
 * describe. InsertFile and EnsureDayRow create day rows, and VvodDanBD fills them, usually inside
 * a Transaction that the caller commits.
 */
#include "db/Database.h"

#include <algorithm>
#include <charconv>

#include "common/Text.h"
#include "db/PostgresConnection.h"
#include "db/SqliteConnection.h"

namespace talver {

namespace {

// std::from_chars takes no leading plus, so the plus is dropped first: "+12.5" gives 12.5. Text it
// cannot read leaves 0.
double PlainNumberValue(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

std::string DatabaseOpenMessage(std::string_view cause) {
  return "D0CCAE0C: Ошибка при подключении к базе ионосферных данных.\r\nНастройте путь к базе "
         "данных.\r\nПЕРЕЗАГРУЗИТЕ ПРОГРАММУ!\r\n\r\n" +
         std::string(cause);
}

std::unique_ptr<SqlConnection> OpenConnection(const std::string& location, int busyTimeoutMs,
                                              Access access) {
  if (IsPostgresLocation(location)) {
    return std::make_unique<PostgresConnection>(location, busyTimeoutMs, access);
  }
  return std::make_unique<SqliteConnection>(location, busyTimeoutMs, access);
}

Database::Database(const std::filesystem::path& location, int busyTimeoutMs, Access access) {
  try {
    connection_ = OpenConnection(location.string(), busyTimeoutMs, access);
    // SQLite resolves names without regard to case; PostgreSQL keeps the quoted ones exact.
    const bool foldCase = connection_->Kind() == Dialect::Sqlite;
    // Catalogue tables absent from the server's list go into missing_. A database lacking some of
    // them opens, but one lacking all of them is refused just below.
    const std::vector<std::string> present = connection_->TableNames();
    for (const auto& table : Tables()) {
      const bool found = std::any_of(present.begin(), present.end(), [&](const std::string& name) {
        return foldCase ? EqualsIgnoreCase(name, table.name) : name == table.name;
      });
      if (!found) {
        missing_.push_back(table.name);
      }
    }
    if (missing_.size() == Tables().size()) {
      throw DatabaseError("в базе " + location.string() + " нет ни одной таблицы каталога");
    }
    // WAL is switched on only for a read-write SQLite connection. A read-only one leaves the
    // file's journal mode as it is.
    if (auto* sqlite = dynamic_cast<SqliteConnection*>(connection_.get());
        sqlite && access == Access::ReadWrite) {
      sqlite->SwitchToWal();
    }
  } catch (const DatabaseError& error) {
    throw DatabaseOpenError(DatabaseOpenMessage(error.what()));
  }
}

std::vector<std::string> Database::MissingForStation(const Station& station) {
  return talver::MissingForStation(*connection_, station);
}

// Answers from the list made at open, comparing without regard to case, so any name not in
// missing_ counts as held. HasTable asks the server on each call instead.
bool Database::Holds(std::string_view table) const {
  return std::none_of(missing_.begin(), missing_.end(),
                      [&](const std::string& name) { return EqualsIgnoreCase(name, table); });
}

bool Database::HasTable(std::string_view table) {
  const auto names = connection_->TableNames();
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return EqualsIgnoreCase(name, table); });
}

Database::~Database() = default;

void Database::Execute(std::string_view sql, const std::vector<SqlValue>& params) {
  connection_->Execute(sql, params);
}

SqlRows Database::Query(std::string_view sql, const std::vector<SqlValue>& params) {
  return connection_->Query(sql, params);
}

// On PostgreSQL, day tables sort by their year, month and day columns and the storm table by its
// date and hour, with the direction appended to each term. With " DESC", a day table gives three
// terms, each ending in DESC. Any other table falls back on ctid.
std::string Database::RowOrder(const TableDef& table, const std::string& direction) const {
  if (connection_->Kind() == Dialect::Sqlite) {
    return "rowid" + direction;
  }
  std::vector<std::string> columns;
  if (table.kind == TableKind::Day) {
    const DayRowNames& row = DayRow();
    columns = {row.year, row.month, row.day};
  } else if (table.kind == TableKind::Storm) {
    columns = {StormTable().data, StormTable().ut};
  } else {
    return "ctid" + direction;
  }
  std::string order;
  for (const auto& column : columns) {
    order += (order.empty() ? "" : ", ") + QuoteIdentifier(column) + direction;
  }
  return order;
}

void Database::VvodDan(std::string_view sql, const std::vector<SqlValue>& params) noexcept {
  try {
    Execute(sql, params);
  } catch (...) {
    // A statement that fails changes nothing; the caller goes on with the next one.
  }
}

void Database::VvodDanBD(std::string_view table, int year, int month, int day,
                         std::string_view column, std::string_view value,
                         const std::optional<CalendarDate>& previousDay) {
  const TableDef* def = FindTable(table);
  const ColumnDef* columnDef = def ? def->FindColumn(column) : nullptr;
  // Each failed check returns silently: an unknown table or column, a table that is not a day
  // table, text that is not a plain number, or a table this database lacks.
  if (!columnDef || def->kind != TableKind::Day || !IsPlainNumber(value) || !Holds(def->name)) {
    return;
  }
  const DayRowNames& row = DayRow();
  const double number = PlainNumberValue(value);
  // An UPDATE that matches no row changes nothing, so the day row has to exist beforehand, from
  // InsertFile or EnsureDayRow.
  const std::string where = " = ? WHERE (" + QuoteIdentifier(row.year) + " = ? AND " +
                            QuoteIdentifier(row.month) + " = ? AND " + QuoteIdentifier(row.day) +
                            " = ?)";
  // A statement that fails fails the file: its transaction is rolled back, nothing is lost.
  Execute(
      "UPDATE " + QuoteIdentifier(def->name) + " SET " + QuoteIdentifier(columnDef->name) + where,
      {number, std::int64_t{year}, std::int64_t{month}, std::int64_t{day}});
  // The table's last catalogue column receives the value in the previous day's row. For example, a
  // 00 UT value of 8 March is also written as the last value of 7 March when 7 March is passed.
  if (previousDay) {
    // The 00 UT value is also the last value of the day before.
    const std::string last = def->columns.back().name;
    Execute("UPDATE " + QuoteIdentifier(def->name) + " SET " + QuoteIdentifier(last) + where,
            {number, std::int64_t{previousDay->year}, std::int64_t{previousDay->month},
             std::int64_t{previousDay->day}});
  }
}

// Unknown names raise DatabaseError, so readers never build SQL from a name the catalogue does not
// describe.
const TableDef& Database::CatalogueTable(std::string_view table) const {
  const TableDef* def = FindTable(table);
  if (!def) {
    throw DatabaseError("таблица " + std::string(table) + " не описана в каталоге");
  }
  return *def;
}

const ColumnDef& Database::CatalogueColumn(const TableDef& table, std::string_view column) const {
  const ColumnDef* def = table.FindColumn(column);
  if (!def) {
    throw DatabaseError("нет столбца " + std::string(column) + " в таблице " + table.name);
  }
  return *def;
}

namespace {

std::string InsertDayRowStatement(const std::string& quotedTable) {
  const DayRowNames& row = DayRow();
  return "INSERT INTO " + quotedTable + " (" + QuoteIdentifier(row.data) + ", " +
         QuoteIdentifier(row.year) + ", " + QuoteIdentifier(row.month) + ", " +
         QuoteIdentifier(row.day) + ") VALUES (?, ?, ?, ?)";
}

std::vector<SqlValue> DayRowValues(const CalendarDate& date) {
  return {date.Iso(), std::int64_t{date.year}, std::int64_t{date.month}, std::int64_t{date.day}};
}

std::string ByYearMonthDay() {
  const DayRowNames& row = DayRow();
  return QuoteIdentifier(row.year) + " = ? AND " + QuoteIdentifier(row.month) + " = ? AND " +
         QuoteIdentifier(row.day) + " = ?";
}

}  // namespace

void Database::InsertFile(const Station& station, const CalendarDate& date) {
  // A row is added only when none matches the date's year, month and day, so a second call for the
  // same date adds nothing.
  for (const auto& table : station.tables) {
    if (!Holds(table.name)) {
      continue;
    }
    const std::string quoted = QuoteIdentifier(CatalogueTable(table.name).name);
    const SqlRows existing =
        Query("SELECT " + QuoteIdentifier(DayRow().day) + " FROM " + quoted + " WHERE (" +
                  ByYearMonthDay() + ")",
              {std::int64_t{date.year}, std::int64_t{date.month}, std::int64_t{date.day}});
    if (existing.rows.empty()) {
      Execute(InsertDayRowStatement(quoted), DayRowValues(date));
    }
  }
}

// Unlike InsertFile, this finds an existing row by its Data text rather than by year, month and
// day.
void Database::EnsureDayRow(std::string_view table, const CalendarDate& date) {
  if (!Holds(table)) {
    return;
  }
  const std::string quoted = QuoteIdentifier(CatalogueTable(table).name);
  const std::string data = QuoteIdentifier(DayRow().data);
  const SqlRows existing =
      Query("SELECT " + data + " FROM " + quoted + " WHERE " + data + " = ?", {date.Iso()});
  if (existing.rows.empty()) {
    Execute(InsertDayRowStatement(quoted), DayRowValues(date));
  }
}

// No ORDER BY is given, so values come in whatever order the database returns them.
std::vector<SqlValue> Database::DayColumnBetween(std::string_view table, std::string_view column,
                                                 const CalendarDate& first,
                                                 const CalendarDate& last) {
  const TableDef& def = CatalogueTable(table);
  const SqlRows rows = Query("SELECT " + QuoteIdentifier(CatalogueColumn(def, column).name) +
                                 " FROM " + QuoteIdentifier(def.name) + " WHERE " +
                                 QuoteIdentifier(DayRow().data) + " BETWEEN ? AND ?",
                             {first.Iso(), last.Iso()});
  std::vector<SqlValue> values;
  for (const auto& row : rows.rows) {
    values.push_back(row[0]);
  }
  return values;
}

SqlRows Database::DayRowsOf(std::string_view table, const std::vector<std::string>& columns,
                            const CalendarDate& first, const CalendarDate& last,
                            const CalendarDate& day) {
  const TableDef& def = CatalogueTable(table);
  const DayRowNames& row = DayRow();
  std::string list = QuoteIdentifier(row.data) + ", " + QuoteIdentifier(row.year) + ", " +
                     QuoteIdentifier(row.month) + ", " + QuoteIdentifier(row.day);
  for (const auto& column : columns) {
    list += ", " + QuoteIdentifier(CatalogueColumn(def, column).name);
  }
  // A row qualifies by the Data range or by the single day; since the two are joined by OR, a row
  // matching both is returned once.
  return Query("SELECT " + list + " FROM " + QuoteIdentifier(def.name) + " WHERE " +
                   QuoteIdentifier(row.data) + " BETWEEN ? AND ? OR (" + ByYearMonthDay() + ")",
               {first.Iso(), last.Iso(), std::int64_t{day.year}, std::int64_t{day.month},
                std::int64_t{day.day}});
}

std::optional<SqlValue> Database::DayCell(std::string_view table, std::string_view column,
                                          const CalendarDate& date) {
  const TableDef& def = CatalogueTable(table);
  const SqlRows rows =
      Query("SELECT " + QuoteIdentifier(CatalogueColumn(def, column).name) + " FROM " +
                QuoteIdentifier(def.name) + " WHERE " + ByYearMonthDay(),
            {std::int64_t{date.year}, std::int64_t{date.month}, std::int64_t{date.day}});
  // When several rows share a date, the first one returned is used.
  if (rows.rows.empty()) {
    return std::nullopt;
  }
  return rows.rows[0][0];
}

Transaction::Transaction(Database& database) : database_(database) {
  database_.Begin();
}

// A transaction that was never committed, including one ended by an exception, is rolled back
// through VvodDan, which drops any error so the destructor cannot throw.
Transaction::~Transaction() {
  if (open_) {
    database_.VvodDan("ROLLBACK");
  }
}

// open_ is cleared only after COMMIT succeeds, so a COMMIT that raises is still followed by
// ROLLBACK.
void Transaction::Commit() {
  database_.Execute("COMMIT");
  open_ = false;
}

// Text yields nullopt even when it holds digits.
std::optional<double> AsNumber(const SqlValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    return static_cast<double>(*number);
  }
  if (const auto* real = std::get_if<double>(&value)) {
    return *real;
  }
  return std::nullopt;
}

std::string AsText(const SqlValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    return *text;
  }
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    return std::to_string(*number);
  }
  if (const auto* real = std::get_if<double>(&value)) {
    return FloatToStrSep('.', *real);
  }
  return {};
}

}  // namespace talver
