/*
 * Wraps SQLite's C handles so that statements, connections and transactions are released by their
 * owners and failures come back as values. A Connection prepares a Statement, whose parameters are
 * bound from index 1; step returns true while there is a row, whose columns are read from index 0
 * with get, and reset readies it for another run. Transaction sends its BEGIN, COMMIT and ROLLBACK
 * through execute_batch and undoes the work if it is destroyed uncommitted.
 */
#include "database/connection.hpp"

#include <cstring>

#include "text/error_flow.hpp"

namespace pdv::database {
namespace {

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    // SQLITE_NULL ends up here.
    default: return "Null";
  }
}

}  // namespace

// ---- Statement ----

Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)), connection_(other.connection_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The statement being replaced would otherwise never be finalized.
    if (statement_ != nullptr) sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
    connection_ = other.connection_;
  }
  return *this;
}

Statement::~Statement() {
  if (statement_ != nullptr) sqlite3_finalize(statement_);
}

// SQLite keeps one current error per connection, not per statement, so this must be called before
// anything else uses the connection.
DatabaseError Statement::error() const { return {sqlite3_extended_errcode(connection_), sqlite3_errmsg(connection_)}; }

DatabaseResult<void> Statement::bind(int index, std::nullptr_t) {
  if (sqlite3_bind_null(statement_, index) != SQLITE_OK) return std::unexpected(error());
  return {};
}

DatabaseResult<void> Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) return std::unexpected(error());
  return {};
}

DatabaseResult<void> Statement::bind(int index, double value) {
  if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK) return std::unexpected(error());
  return {};
}

DatabaseResult<void> Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite take its own copy during the call, so the caller's text may be
  // gone by the time the statement runs.
  if (sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
    return std::unexpected(error());
  }
  return {};
}

DatabaseResult<void> Statement::bind_blob(int index, const void* data, std::size_t size) {
  if (sqlite3_bind_blob64(statement_, index, data, size, SQLITE_TRANSIENT) != SQLITE_OK) {
    return std::unexpected(error());
  }
  return {};
}

DatabaseResult<bool> Statement::step() {
  int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(error());
}

DatabaseResult<void> Statement::run() {
  for (;;) {
    // Rows are discarded, but stepping goes on to the end so that a statement that also returns
    // rows finishes its work.
    PDV_TAKE(row, step());
    if (!*row) return {};
  }
}

void Statement::reset() {
  sqlite3_reset(statement_);
  // sqlite3_reset alone keeps the old bindings. After this every parameter is NULL, so a value
  // left unbound in the next run cannot carry over from the previous one.
  sqlite3_clear_bindings(statement_);
}

int Statement::column_count() const { return sqlite3_column_count(statement_); }

std::string Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(statement_, index);
  // SQLite returns null for a column that does not exist, and a std::string must not be built from
  // that.
  return name != nullptr ? std::string(name) : std::string();
}

bool Statement::is_null(int index) const { return sqlite3_column_type(statement_, index) == SQLITE_NULL; }

// Reading text from column 2, named total, as an integer gives "Invalid column type Text at index:
// 2, name: total".
std::string Statement::invalid_type(int index) const {
  if (index < 0 || index >= column_count()) return "Invalid column index: " + std::to_string(index);
  return std::string("Invalid column type ") + type_name(sqlite3_column_type(statement_, index)) +
         " at index: " + std::to_string(index) + ", name: " + column_name(index);
}

template <>
std::expected<std::int64_t, std::string> Statement::get<std::int64_t>(int index) const {
  // The type is checked because SQLite would convert silently, reading the text "abc" as 0. The
  // index test comes first, since the type of a column outside the row is undefined.
  if (index < 0 || index >= column_count() || sqlite3_column_type(statement_, index) != SQLITE_INTEGER) {
    return std::unexpected(invalid_type(index));
  }
  return sqlite3_column_int64(statement_, index);
}

template <>
std::expected<bool, std::string> Statement::get<bool>(int index) const {
  PDV_TAKE(value, get<std::int64_t>(index));
  // Any non-zero integer is true, so 2 reads as true.
  return *value != 0;
}

template <>
std::expected<double, std::string> Statement::get<double>(int index) const {
  if (index >= 0 && index < column_count()) {
    int type = sqlite3_column_type(statement_, index);
    if (type == SQLITE_FLOAT) return sqlite3_column_double(statement_, index);
    // Whole numbers may be stored as integers, so 5 is accepted and read as 5.0; beyond 2^53 the
    // conversion can round.
    if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(statement_, index));
  }
  return std::unexpected(invalid_type(index));
}

template <>
std::expected<std::string, std::string> Statement::get<std::string>(int index) const {
  if (index < 0 || index >= column_count() || sqlite3_column_type(statement_, index) != SQLITE_TEXT) {
    return std::unexpected(invalid_type(index));
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
  // The byte count is asked for after the text, so it is the length of the UTF-8 form. Passing it
  // explicitly keeps text that contains a zero byte whole.
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, index)));
}

template <>
std::expected<std::vector<std::uint8_t>, std::string> Statement::get<std::vector<std::uint8_t>>(int index) const {
  if (index < 0 || index >= column_count() || sqlite3_column_type(statement_, index) != SQLITE_BLOB) {
    return std::unexpected(invalid_type(index));
  }
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, index));
  // For an empty blob SQLite gives a null pointer and size 0, which makes an empty range and an
  // empty vector.
  return std::vector<std::uint8_t>(data, data + sqlite3_column_bytes(statement_, index));
}

namespace {
template <class T>
std::expected<std::optional<T>, std::string> optional_column(const Statement& statement, int index) {
  // Only a NULL in an existing column becomes an empty optional; a wrong index falls through to
  // get and is reported as an error.
  if (index >= 0 && index < statement.column_count() && statement.is_null(index)) return std::optional<T>();
  PDV_TAKE(value, statement.get<T>(index));
  return std::optional<T>(std::move(*value));
}
}  // namespace

template <>
std::expected<std::optional<std::int64_t>, std::string> Statement::get<std::optional<std::int64_t>>(int index) const {
  return optional_column<std::int64_t>(*this, index);
}
template <>
std::expected<std::optional<double>, std::string> Statement::get<std::optional<double>>(int index) const {
  return optional_column<double>(*this, index);
}
template <>
std::expected<std::optional<std::string>, std::string> Statement::get<std::optional<std::string>>(int index) const {
  return optional_column<std::string>(*this, index);
}
template <>
std::expected<std::optional<bool>, std::string> Statement::get<std::optional<bool>>(int index) const {
  return optional_column<bool>(*this, index);
}

// ---- Connection ----

std::expected<Connection, std::string> Connection::open(const std::filesystem::path& path, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and has to be closed.
    // The text is copied before the close frees it; with no handle at all, the result code
    // supplies the text.
    std::string text = db != nullptr ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return std::unexpected(text);
  }
  // Calls return primary codes; error() asks for the extended code itself.
  sqlite3_extended_result_codes(db, 0);
  // A larger lookaside (128 slots of 2 KiB, taken once per connection)
  // serves the small allocations of every statement run: cursors, record
  // buffers. With memory security on, each allocation SQLite takes from the
  // heap instead is locked into memory and wiped on release, two system calls
  // and a byte-by-byte clear; the default 40 slots of 1200 bytes are soon all
  // held by the prepared statements of a large save.
  sqlite3_db_config(db, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 2048, 128);
  return Connection(db);
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

void Connection::close() {
  if (db_ != nullptr) {
    // With statements still unfinalized, this form of close defers freeing the connection until
    // the last one is finalized, so a Statement may be destroyed after its Connection.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

DatabaseError Connection::error() const { return {sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)}; }

DatabaseResult<void> Connection::execute_batch(std::string_view sql) {
  const char* cursor = sql.data();
  const char* end = sql.data() + sql.size();
  while (cursor < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Compiles one statement and sets tail just past it: for "BEGIN; COMMIT" the first round runs
    // BEGIN and the second starts at " COMMIT". Each is compiled after the previous one has run,
    // so it can use a table created earlier in the batch. On failure, the statements before it
    // have already taken effect.
    if (sqlite3_prepare_v2(db_, cursor, static_cast<int>(end - cursor), &raw, &tail) != SQLITE_OK) {
      return std::unexpected(error());
    }
    cursor = tail;
    if (raw == nullptr) continue;  // blank text or a comment
    Statement statement(raw, db_);
    if (auto ran = statement.run(); !ran) return ran;
  }
  return {};
}

DatabaseResult<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
    return std::unexpected(error());
  }
  // Blank text or a lone comment compiles without error but yields no statement.
  if (raw == nullptr) return std::unexpected(DatabaseError{SQLITE_MISUSE, "not an SQL statement"});
  return Statement(raw, db_);
}

// Refers to the latest INSERT, UPDATE or DELETE on the connection, so it must be read before
// another one runs.
std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

// ---- Transaction ----

std::expected<Transaction, std::string> Transaction::begin(Connection& connection, std::string_view begin_sql) {
  // If this fails, for instance because a transaction is already open, no Transaction is created
  // and the open one is not rolled back from here.
  PDV_CHECK(connection.execute_batch(begin_sql));
  return Transaction(connection);
}

Transaction::~Transaction() {
  // commit clears connection_, so a finished transaction is left alone. Autocommit is 0 only while
  // a transaction is open; SQLite may already have rolled back by itself after a serious error,
  // and ROLLBACK would then fail.
  if (connection_ != nullptr && connection_->is_open() && sqlite3_get_autocommit(connection_->handle()) == 0) {
    (void)connection_->execute_batch("ROLLBACK");
  }
}

std::expected<void, std::string> Transaction::commit() {
  // Taking the pointer first disarms the destructor and makes a second commit fail with the
  // message below.
  Connection* connection = std::exchange(connection_, nullptr);
  if (connection == nullptr) return std::unexpected(std::string("transaction already finished"));
  if (auto done = connection->execute_batch("COMMIT"); !done) {
    // A COMMIT refused because the database is busy leaves the transaction open; it is ended here,
    // and the caller still gets the COMMIT error.
    if (sqlite3_get_autocommit(connection->handle()) == 0) (void)connection->execute_batch("ROLLBACK");
    return done;
  }
  return {};
}

}  // namespace pdv::database
