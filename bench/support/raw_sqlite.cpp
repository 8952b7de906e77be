/*
 * Wraps the SQLite C interface so that failed prepare, bind and step calls become exceptions
 * carrying the connection's message. A Statement is prepared once and then goes through cycles of
 * bind, step and reset. run() and a returning run_unless() do the reset themselves; a caller that
 * steps by hand must reset before binding again.
 */
#include "support/raw_sqlite.hpp"

#include <stdexcept>

namespace pdv::bench::raw {

void check(sqlite3* db, int rc, std::string_view what) {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) { check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql); }

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  check(db, sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement_,
                               nullptr),
        sql);
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::text(int index, std::string_view value) {
  // SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must stay alive and
  // unchanged until the bindings are cleared or replaced.
  check(db_, sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC), "bind");
  return *this;
}

Statement& Statement::integer(int index, std::int64_t value) {
  check(db_, sqlite3_bind_int64(statement_, index, value), "bind");
  return *this;
}

Statement& Statement::null(int index) {
  check(db_, sqlite3_bind_null(statement_, index), "bind");
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(statement_);
  check(db_, rc, sqlite3_sql(statement_));
  return rc == SQLITE_ROW;
}

void Statement::run() {
  while (step()) {
  }
  reset();
}

bool Statement::run_unless(int refusal) {
  for (;;) {
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) continue;
    // With SQLITE_CONSTRAINT_UNIQUE as the refusal, a duplicate key gives false while a NOT NULL
    // failure still throws from check.
    if (rc != SQLITE_DONE && sqlite3_extended_errcode(db_) == refusal) {
      reset();
      return false;
    }
    check(db_, rc, sqlite3_sql(statement_));
    reset();
    return true;
  }
}

std::int64_t query_integer(sqlite3* db, const char* sql) {
  Statement statement(db, sql);
  if (!statement.step()) throw std::runtime_error(std::string(sql) + ": no row");
  return statement.column_integer(0);
}

void Statement::reset() {
  sqlite3_reset(statement_);
  // sqlite3_reset keeps the bound values; clearing them makes a parameter left unbound next time
  // NULL rather than the previous value.
  sqlite3_clear_bindings(statement_);
}

std::string_view Statement::column_text(int index) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
  // The text is fetched before its byte count, so the count is that of the UTF-8 form. The view
  // lasts only until the next step, reset or finalize. NULL and empty text both give an empty
  // view; column_is_null tells them apart.
  return data == nullptr ? std::string_view() : std::string_view(data, sqlite3_column_bytes(statement_, index));
}

std::int64_t Statement::column_integer(int index) const { return sqlite3_column_int64(statement_, index); }

bool Statement::column_is_null(int index) const { return sqlite3_column_type(statement_, index) == SQLITE_NULL; }

}  // namespace pdv::bench::raw
