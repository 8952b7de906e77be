#pragma once
// A thin owner of one SQLite connection and its prepared statements. Every
// failure comes back as the database's own display text; those of preparing,
// binding and stepping carry SQLite's extended result code beside it.

#include <sqlite3.h>

#include <concepts>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "text/error_flow.hpp"

namespace pdv::database {

// What a single-row query gives when the row is missing.
inline constexpr std::string_view kNoRowsText = "Query returned no rows";

// Read-write, create when missing, URI names, no SQLite mutex (0x8046): the
// one connection is guarded by the AppState lock instead.
inline constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// A failure reported by SQLite: its display text, and beside it the extended
// result code (SQLITE_CONSTRAINT_UNIQUE, SQLITE_FULL, ...), so a caller that
// must tell failures apart does so by code, never by reading the text. It
// turns into its text where a plain message is expected.
struct DatabaseError {
  int code = SQLITE_ERROR;
  std::string text;

  operator std::string() const& { return text; }
  operator std::string() && { return std::move(text); }
  friend bool operator==(const DatabaseError& error, std::string_view text) { return error.text == text; }
  friend std::ostream& operator<<(std::ostream& out, const DatabaseError& error) { return out << error.text; }
};

template <class T>
using DatabaseResult = std::expected<T, DatabaseError>;

class Statement {
 public:
  Statement(sqlite3_stmt* statement, sqlite3* connection) : statement_(statement), connection_(connection) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1 (?1 .. ?n).
  DatabaseResult<void> bind(int index, std::nullptr_t);
  DatabaseResult<void> bind(int index, std::int64_t value);
  DatabaseResult<void> bind(int index, double value);
  DatabaseResult<void> bind(int index, std::string_view value);
  DatabaseResult<void> bind_blob(int index, const void* data, std::size_t size);
  DatabaseResult<void> bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  DatabaseResult<void> bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  DatabaseResult<void> bind(int index, bool value) { return bind(index, std::int64_t{value ? 1 : 0}); }
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, std::int64_t>)
  DatabaseResult<void> bind(int index, T value) {
    return bind(index, static_cast<std::int64_t>(value));
  }
  template <class T>
  DatabaseResult<void> bind(int index, const std::optional<T>& value) {
    if (!value) return bind(index, nullptr);
    return bind(index, *value);
  }

  template <class... Args>
  DatabaseResult<void> bind_all(const Args&... args) {
    DatabaseResult<void> result;
    int index = 0;
    ((result = result ? bind(++index, args) : result), ...);
    return result;
  }

  // True when a row is ready, false when the statement has finished.
  DatabaseResult<bool> step();
  // Runs to the end, ignoring rows.
  DatabaseResult<void> run();
  void reset();

  int column_count() const;
  std::string column_name(int index) const;
  bool is_null(int index) const;

  // Column readers. Integers, texts and blobs must hold their own type (a
  // double also takes an integer); anything else fails with
  // "Invalid column type {Type} at index: {i}, name: {name}".
  template <class T>
  std::expected<T, std::string> get(int index) const;

  sqlite3_stmt* raw() const { return statement_; }

 private:
  DatabaseError error() const;  // the last failure on this connection
  std::string invalid_type(int index) const;

  sqlite3_stmt* statement_ = nullptr;
  sqlite3* connection_ = nullptr;
};

template <>
std::expected<std::int64_t, std::string> Statement::get<std::int64_t>(int index) const;
template <>
std::expected<bool, std::string> Statement::get<bool>(int index) const;
template <>
std::expected<double, std::string> Statement::get<double>(int index) const;
template <>
std::expected<std::string, std::string> Statement::get<std::string>(int index) const;
template <>
std::expected<std::vector<std::uint8_t>, std::string> Statement::get<std::vector<std::uint8_t>>(int index) const;
template <>
std::expected<std::optional<std::int64_t>, std::string> Statement::get<std::optional<std::int64_t>>(int index) const;
template <>
std::expected<std::optional<double>, std::string> Statement::get<std::optional<double>>(int index) const;
template <>
std::expected<std::optional<std::string>, std::string> Statement::get<std::optional<std::string>>(int index) const;
template <>
std::expected<std::optional<bool>, std::string> Statement::get<std::optional<bool>>(int index) const;

// Reads columns of one row into members; the first failure sticks and the
// reads after it do nothing.
//
//   RowReader read(row);
//   read(c.name)(c.count);          // columns 0 and 1
//   read.at(7, c.touch_mode);       // a column by its index
//   PDV_CHECK(read.result());       // its first failure, if any
class RowReader {
 public:
  explicit RowReader(const Statement& row) : row_(row) {}

  template <class T>
  RowReader& at(int index, T& member) {
    next_ = index + 1;
    if (!result_) return *this;
    auto value = row_.get<T>(index);
    if (value) {
      member = std::move(*value);
    } else {
      result_ = std::unexpected(std::move(value.error()));
    }
    return *this;
  }
  // The column after the one read last.
  template <class T>
  RowReader& operator()(T& member) {
    return at(next_, member);
  }

  const std::expected<void, std::string>& result() const { return result_; }

 private:
  const Statement& row_;
  int next_ = 0;
  std::expected<void, std::string> result_;
};

namespace detail {
template <class T>
struct ExpectedValue;
template <class T>
struct ExpectedValue<std::expected<T, std::string>> {
  using type = T;
};
}  // namespace detail

class Connection {
 public:
  static std::expected<Connection, std::string> open(const std::filesystem::path& path, int flags = kOpenFlags);

  Connection() = default;
  Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { close(); }

  void close();
  bool is_open() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  // Runs every statement of the text in order, ignoring the rows they return;
  // the first failure stops the batch.
  DatabaseResult<void> execute_batch(std::string_view sql);
  DatabaseResult<Statement> prepare(std::string_view sql);

  // Runs one statement with its parameters; gives the number of changed rows.
  template <class... Args>
  DatabaseResult<std::int64_t> execute(std::string_view sql, const Args&... args) {
    PDV_TAKE(statement, prepare(sql));
    PDV_CHECK(statement->bind_all(args...));
    PDV_CHECK(statement->run());
    return changes();
  }

  // The first row mapped by `map` (a callable taking const Statement& and
  // giving std::expected<T, std::string>); "Query returned no rows" without one.
  template <class Map, class... Args>
  auto query_row(std::string_view sql, Map&& map, const Args&... args)
      -> std::expected<typename detail::ExpectedValue<std::invoke_result_t<Map&, const Statement&>>::type, std::string> {
    PDV_TAKE(row, query_optional(sql, std::forward<Map>(map), args...));
    if (!*row) return std::unexpected(std::string(kNoRowsText));
    return std::move(**row);
  }

  template <class Map, class... Args>
  auto query_optional(std::string_view sql, Map&& map, const Args&... args)
      -> std::expected<std::optional<typename detail::ExpectedValue<std::invoke_result_t<Map&, const Statement&>>::type>,
                       std::string> {
    using T = typename detail::ExpectedValue<std::invoke_result_t<Map&, const Statement&>>::type;
    PDV_TAKE(statement, prepare(sql));
    PDV_CHECK(statement->bind_all(args...));
    PDV_TAKE(has_row, statement->step());
    if (!*has_row) return std::optional<T>();
    PDV_TAKE(value, map(static_cast<const Statement&>(*statement)));
    return std::optional<T>(std::move(*value));
  }

  template <class Map, class... Args>
  auto query_all(std::string_view sql, Map&& map, const Args&... args)
      -> std::expected<std::vector<typename detail::ExpectedValue<std::invoke_result_t<Map&, const Statement&>>::type>,
                       std::string> {
    using T = typename detail::ExpectedValue<std::invoke_result_t<Map&, const Statement&>>::type;
    PDV_TAKE(statement, prepare(sql));
    PDV_CHECK(statement->bind_all(args...));
    std::vector<T> rows;
    for (;;) {
      PDV_TAKE(has_row, statement->step());
      if (!*has_row) break;
      PDV_TAKE(value, map(static_cast<const Statement&>(*statement)));
      rows.push_back(std::move(*value));
    }
    return rows;
  }

  // A single column of the first row.
  template <class T, class... Args>
  std::expected<T, std::string> query_value(std::string_view sql, const Args&... args) {
    return query_row(sql, [](const Statement& row) { return row.get<T>(0); }, args...);
  }

  std::int64_t changes() const;
  DatabaseError error() const;  // the last failure on this connection

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// A transaction that rolls back unless committed.
class Transaction {
 public:
  static std::expected<Transaction, std::string> begin(Connection& connection,
                                                       std::string_view begin_sql = "BEGIN DEFERRED");
  Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();

  std::expected<void, std::string> commit();

 private:
  explicit Transaction(Connection& connection) : connection_(&connection) {}
  Connection* connection_ = nullptr;
};

}  // namespace pdv::database
