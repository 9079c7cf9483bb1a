/*
 * Implements SqlConnection over libpq. The constructor refuses a URI carrying a password, then
 * connects with timeouts and keepalives that the URI may override, and Settle applies the session
 * settings. Settle runs again when Begin has to reopen a lost connection. Query turns ?-marked SQL
 * into numbered parameters, sends every value as text and converts each cell back by its column
 * type, and libpq failures become DatabaseError with one-line text.
 */
#include "db/PostgresConnection.h"

#include <libpq-fe.h>

#include <charconv>

namespace talver {

namespace {

// libpq's messages end with a line break; the journal wants one line.
std::string ErrorText(const char* message) {
  // For example, "ERROR: x\nDETAIL: y\n" becomes "ERROR: x DETAIL: y", and a null message gives
  // empty text.
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  for (char& c : text) {
    if (c == '\n') {
      c = ' ';
    }
  }
  return text;
}

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// Type identifiers of pg_type that arrive as numbers.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

// NULL becomes monostate, and a bool becomes 1 for "t" and 0 otherwise. Integer and real types are
// parsed with from_chars, where unreadable text stays 0. Every other type, dates included, stays
// as text.
SqlValue Cell(const PGresult* result, int row, int column) {
  if (PQgetisnull(result, row, column)) {
    return std::monostate{};
  }
  const std::string text(PQgetvalue(result, row, column),
                         static_cast<std::size_t>(PQgetlength(result, row, column)));
  switch (PQftype(result, column)) {
    case kBool:
      return std::int64_t{text == "t" ? 1 : 0};
    case kInt2:
    case kInt4:
    case kInt8: {
      std::int64_t value = 0;
      std::from_chars(text.data(), text.data() + text.size(), value);
      return value;
    }
    case kFloat4:
    case kFloat8:
    case kNumeric: {
      double value = 0;
      std::from_chars(text.data(), text.data() + text.size(), value);
      return value;
    }
    default:
      return text;
  }
}

}  // namespace

bool IsPostgresLocation(std::string_view location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

// Numbers each ? outside quotes in order. A doubled quote closes and reopens at once, so "a = ?
// AND b = 'it''s?'" becomes "a = $1 AND b = 'it''s?'".
std::string NumberedParameters(std::string_view sql) {
  std::string out;
  int next = 1;
  char quote = 0;
  for (const char c : sql) {
    if (quote) {
      quote = c == quote ? 0 : quote;
      out += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      out += c;
    } else if (c == '?') {
      out += "$" + std::to_string(next++);
    } else {
      out += c;
    }
  }
  return out;
}

PostgresConnection::PostgresConnection(const std::string& uri, int lockTimeoutMs, Access access)
    : conn_(nullptr, &PQfinish), lockTimeoutMs_(lockTimeoutMs), access_(access) {
  char* parseError = nullptr;
  // The URI is parsed only to find a non-empty password. A parse failure gives libpq's reason, or
  // the URI itself when libpq gives none.
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parseError);
  if (!options) {
    const std::string why = ErrorText(parseError);
    PQfreemem(parseError);
    throw DatabaseError(why.empty() ? "адрес базы не читается: " + uri : why);
  }
  bool password = false;
  for (const PQconninfoOption* option = options; option->keyword; ++option) {
    password = password ||
               (std::string_view(option->keyword) == "password" && option->val && *option->val);
  }
  PQconninfoFree(options);
  if (password) {
    throw DatabaseError(
        "пароль в адресе базы не принимается: задайте его в ~/.pgpass или PGPASSWORD");
  }
  // A server that does not answer is given up after 10 s, and a connection whose other end went
  // away without a word (a machine lost) is found dead within half a minute, unless the address
  // says otherwise.
  const char* keywords[] = {
      "connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
      "dbname",          nullptr};
  // With expand_dbname set to 1, the URI in dbname is expanded. Because dbname comes last, its
  // settings override the defaults listed before it.
  const char* values[] = {"10", "1", "10", "5", "3", uri.c_str(), nullptr};
  conn_.reset(PQconnectdbParams(keywords, values, 1));
  if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
    throw DatabaseError(conn_ ? ErrorText(PQerrorMessage(conn_.get())) : "PQconnectdbParams");
  }
  Settle();
}

PostgresConnection::~PostgresConnection() = default;

// These settings belong to the session, so Settle runs after each connect or reset. It goes
// through ExecuteScript because it holds several statements.
void PostgresConnection::Settle() {
  // As SQLite's busy timeout: a lock held by another program makes a write wait, then fail.
  // The server's side of the keepalives: it frees a lost collector's session, and with it the
  // lock that makes it the active one, within a minute.
  ExecuteScript("SET lock_timeout = " + std::to_string(lockTimeoutMs_) +
                "; SET client_min_messages = warning; SET tcp_keepalives_idle = 10; SET "
                "tcp_keepalives_interval = 5; SET tcp_keepalives_count = 3" +
                (access_ == Access::ReadOnly ? "; SET default_transaction_read_only = on" : ""));
}

void PostgresConnection::Execute(std::string_view sql, const std::vector<SqlValue>& params) {
  Query(sql, params);
}

SqlRows PostgresConnection::Query(std::string_view sql, const std::vector<SqlValue>& params) {
  std::vector<std::string> texts(params.size());
  // A NULL parameter keeps a null pointer, which libpq sends as NULL. The other values live in
  // texts until the call returns.
  std::vector<const char*> values(params.size(), nullptr);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const SqlValue& value = params[i];
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
      texts[i] = std::to_string(*number);
    } else if (const auto* real = std::get_if<double>(&value)) {
      char buffer[64];
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, *real).ptr;
      texts[i].assign(buffer, end);  // the shortest text that reads back as the same number
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      texts[i] = *text;
    } else {
      continue;  // NULL
    }
    values[i] = texts[i].c_str();
  }
  const std::string statement = NumberedParameters(sql);
  // No parameter types are passed, so the server infers them. Results come back as text (format
  // 0), which Cell parses.
  Result result(PQexecParams(conn_.get(), statement.c_str(), static_cast<int>(params.size()),
                             nullptr, values.data(), nullptr, nullptr, 0),
                &PQclear);
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw DatabaseError(
        ErrorText(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn_.get())));
  }
  SqlRows rows;
  const int columns = PQnfields(result.get());
  for (int column = 0; column < columns; ++column) {
    rows.columns.emplace_back(PQfname(result.get(), column));
  }
  for (int row = 0; row < PQntuples(result.get()); ++row) {
    std::vector<SqlValue> cells;
    cells.reserve(static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column) {
      cells.push_back(Cell(result.get(), row, column));
    }
    rows.rows.push_back(std::move(cells));
  }
  return rows;
}

void PostgresConnection::ExecuteScript(const std::string& sql) {
  // PQexec accepts several semicolon-separated statements but no parameters.
  Result result(PQexec(conn_.get(), sql.c_str()), &PQclear);
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw DatabaseError(
        ErrorText(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn_.get())));
  }
}

std::vector<std::string> PostgresConnection::TableNames() {
  std::vector<std::string> names;
  for (const auto& row :
       Query("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()", {}).rows) {
    if (const auto* name = std::get_if<std::string>(&row[0])) {
      names.push_back(*name);
    }
  }
  return names;
}

void PostgresConnection::Begin() {
  // A connection known to be broken is reset and then settled again. A reset that fails raises
  // DatabaseError before BEGIN is sent.
  if (PQstatus(conn_.get()) != CONNECTION_OK) {
    PQreset(conn_.get());
    if (PQstatus(conn_.get()) != CONNECTION_OK) {
      throw DatabaseError(ErrorText(PQerrorMessage(conn_.get())));
    }
    Settle();
  }
  Execute("BEGIN", {});
}

}  // namespace talver
