#pragma once
// What the hand-written baselines use: the plain SQLite C interface, each
// statement prepared once and reused, every failure thrown (a benchmark that
// fails is stopped, not measured).

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdv::bench::raw {

// Throws std::runtime_error with the connection's message unless rc is one of the ok codes.
void check(sqlite3* db, int rc, std::string_view what);

void exec(sqlite3* db, const char* sql);

// The integer in the first column of a query's first row.
std::int64_t query_integer(sqlite3* db, const char* sql);

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& text(int index, std::string_view value);
  Statement& integer(int index, std::int64_t value);
  Statement& null(int index);
  Statement& optional_text(int index, const std::optional<std::string>& value) {
    return value ? text(index, *value) : null(index);
  }

  // True while a row is ready.
  bool step();
  // Runs to the end, then resets and clears the bindings for the next use.
  void run();
  // The same, but a refusal with this extended result code gives false
  // instead of throwing.
  bool run_unless(int refusal);
  void reset();

  std::string_view column_text(int index) const;
  std::int64_t column_integer(int index) const;
  bool column_is_null(int index) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace pdv::bench::raw
