#include "db/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>

#include "common/Text.h"

namespace talver {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement Prepare(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
      SQLITE_OK) {
    throw DatabaseError(sqlite3_errmsg(db));
  }
  Statement statement(raw, &sqlite3_finalize);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    const SqlValue& value = params[i];
    int result = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
      result = sqlite3_bind_null(raw, index);
    } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
      result = sqlite3_bind_int64(raw, index, *number);
    } else if (const auto* real = std::get_if<double>(&value)) {
      result = sqlite3_bind_double(raw, index, *real);
    } else {
      const auto& text = std::get<std::string>(value);
      result = sqlite3_bind_text(raw, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT);
    }
    if (result != SQLITE_OK) {
      throw DatabaseError(sqlite3_errmsg(db));
    }
  }
  return statement;
}

SqlValue Cell(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    case SQLITE_NULL:
      return std::monostate{};
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return std::string(text ? text : "");
    }
  }
}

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

Database::Database(const std::filesystem::path& file, int busyTimeoutMs, Access access)
    : db_(nullptr, &sqlite3_close) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(
      file.c_str(), &raw, access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
      nullptr);
  db_.reset(raw);
  if (opened != SQLITE_OK) {
    const std::string cause = raw ? sqlite3_errmsg(raw) : "sqlite3_open_v2";
    throw DatabaseOpenError(DatabaseOpenMessage(cause + ": " + file.string()));
  }
  try {
    sqlite3_busy_timeout(raw, busyTimeoutMs);
    const SqlRows tables = Query("SELECT name FROM sqlite_master WHERE type = 'table'");
    for (const auto& table : Tables()) {
      bool found = false;
      for (const auto& row : tables.rows) {
        found = found || EqualsIgnoreCase(AsText(row[0]), table.name);
      }
      if (!found) {
        missing_.push_back(table.name);
      }
    }
    if (missing_.size() == Tables().size()) {
      throw DatabaseError("в файле " + file.string() + " нет ни одной таблицы каталога");
    }
    if (access == Access::ReadWrite) {
      SwitchToWal(busyTimeoutMs);
    }
  } catch (const DatabaseError& error) {
    throw DatabaseOpenError(DatabaseOpenMessage(error.what()));
  }
}

void Database::SwitchToWal(int busyTimeoutMs) {
  // Readers without write access need the WAL files, so they stay after the last close.
  int persist = 1;
  sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  // The switch takes no busy timeout of its own: another writer at start-up is waited for.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
  for (;;) {
    try {
      Query("PRAGMA journal_mode=WAL");
      return;
    } catch (const DatabaseError&) {
      const int code = sqlite3_errcode(db_.get());
      if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) ||
          std::chrono::steady_clock::now() >= end) {
        throw;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

bool Database::Holds(std::string_view table) const {
  return std::none_of(missing_.begin(), missing_.end(),
                      [&](const std::string& name) { return EqualsIgnoreCase(name, table); });
}

Database::~Database() = default;

void Database::Execute(std::string_view sql, const std::vector<SqlValue>& params) {
  const Statement statement = Prepare(db_.get(), sql, params);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  if (step != SQLITE_DONE) {
    throw DatabaseError(sqlite3_errmsg(db_.get()));
  }
}

SqlRows Database::Query(std::string_view sql, const std::vector<SqlValue>& params) {
  const Statement statement = Prepare(db_.get(), sql, params);
  SqlRows result;
  const int count = sqlite3_column_count(statement.get());
  for (int i = 0; i < count; ++i) {
    result.columns.emplace_back(sqlite3_column_name(statement.get(), i));
  }
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    std::vector<SqlValue> row;
    row.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      row.push_back(Cell(statement.get(), i));
    }
    result.rows.push_back(std::move(row));
  }
  if (step != SQLITE_DONE) {
    throw DatabaseError(sqlite3_errmsg(db_.get()));
  }
  return result;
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
  if (!columnDef || def->kind != TableKind::Day || !IsPlainNumber(value) || !Holds(def->name)) {
    return;
  }
  const DayRowNames& row = DayRow();
  const double number = PlainNumberValue(value);
  const std::string where = " = ? WHERE (" + QuoteIdentifier(row.year) + " = ? AND " +
                            QuoteIdentifier(row.month) + " = ? AND " + QuoteIdentifier(row.day) +
                            " = ?)";
  VvodDan(
      "UPDATE " + QuoteIdentifier(def->name) + " SET " + QuoteIdentifier(columnDef->name) + where,
      {number, std::int64_t{year}, std::int64_t{month}, std::int64_t{day}});
  if (previousDay) {
    // The 00 UT value is also the last value of the day before.
    const std::string last = def->columns.back().name;
    VvodDan("UPDATE " + QuoteIdentifier(def->name) + " SET " + QuoteIdentifier(last) + where,
            {number, std::int64_t{previousDay->year}, std::int64_t{previousDay->month},
             std::int64_t{previousDay->day}});
  }
}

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
  if (rows.rows.empty()) {
    return std::nullopt;
  }
  return rows.rows[0][0];
}

Transaction::Transaction(Database& database) : database_(database) {
  database_.Execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  if (open_) {
    database_.VvodDan("ROLLBACK");
  }
}

void Transaction::Commit() {
  database_.Execute("COMMIT");
  open_ = false;
}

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
