// The connection wrapper's texts and its transaction guard.

#include <gtest/gtest.h>

#include "database/connection.hpp"

namespace pdv::database {
namespace {

// Each call opens its own in-memory database, so rows written by one test cannot show up in
// another. The checks are EXPECT because gtest's ASSERT macros need a function returning void.
Connection memory_database() {
  auto connection = Connection::open(":memory:");
  EXPECT_TRUE(connection);
  EXPECT_TRUE(connection->execute_batch("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, flag INTEGER, r REAL);"));
  return std::move(*connection);
}

// Table t is empty here, so the lookup of id 1 finds nothing. That is reported as an error, not as
// an empty string.
TEST(Connection, SingleRowQueryWithoutRowGivesTheNoRowsText) {
  Connection db = memory_database();
  auto missing = db.query_value<std::string>("SELECT name FROM t WHERE id = ?1", 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Query returned no rows");
}

// Both constraint failures begin with "UNIQUE constraint failed", so the code is what tells them
// apart. Row (1, 'a') exists: inserting (2, 'a') hits the index t_name, while (1, 'b') hits the
// primary key.
TEST(Connection, FailuresCarrySqlitesExtendedCodeBesideTheText) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch("CREATE UNIQUE INDEX t_name ON t(name);"));
  ASSERT_TRUE(db.execute("INSERT INTO t (id, name) VALUES (1, 'a')"));
  struct Case {
    const char* sql;
    int code;
    const char* text;
  } cases[] = {
      {"INSERT INTO t (id, name) VALUES (2, 'a')", SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: t.name"},
      {"INSERT INTO t (id, name) VALUES (1, 'b')", SQLITE_CONSTRAINT_PRIMARYKEY, "UNIQUE constraint failed: t.id"},
      {"INSERT INTO nowhere VALUES (1)", SQLITE_ERROR, "no such table: nowhere"},
  };
  for (const auto& c : cases) {
    auto failed = db.execute(c.sql);
    ASSERT_FALSE(failed) << c.sql;
    EXPECT_EQ(failed.error().code, c.code) << c.sql;
    EXPECT_EQ(failed.error(), c.text) << c.sql;
    // Where a plain message is expected, the failure is its text.
    const std::expected<void, std::string> as_message = std::unexpected(failed.error());
    EXPECT_EQ(as_message.error(), c.text);
  }
}

// The message uses the zero-based result index and the result's own column name, so the alias
// touch_mode appears instead of flag.
TEST(Connection, ColumnTypeMismatchNamesTypeIndexAndColumn) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute("INSERT INTO t (id, name, flag, r) VALUES (?1, ?2, ?3, ?4)", 1, std::string("a"), nullptr, 2));
  struct Case {
    const char* sql;
    std::string expected;
  };
  const Case cases[] = {
      {"SELECT id, name, flag AS touch_mode FROM t", "Invalid column type Null at index: 2, name: touch_mode"},
      {"SELECT name FROM t", "Invalid column type Text at index: 0, name: name"},
  };
  for (const Case& c : cases) {
    // Reads the last column of the result: three selected columns give index 2, a single one gives
    // index 0.
    auto row = db.query_row(c.sql, [](const Statement& s) { return s.get<std::int64_t>(s.column_count() - 1); });
    ASSERT_FALSE(row) << c.sql;
    EXPECT_EQ(row.error(), c.expected);
  }
  // A double takes an integer; an optional takes NULL.
  EXPECT_EQ(db.query_value<double>("SELECT r FROM t").value(), 2.0);
  EXPECT_EQ(db.query_value<std::optional<std::int64_t>>("SELECT flag FROM t").value(), std::nullopt);
  // A bool accepts an integer other than 0 and 1: 5 reads as true.
  EXPECT_EQ(db.query_value<bool>("SELECT 5").value(), true);
}

// The batch is not atomic. The final count of 1 shows that the first insert stayed and the third
// never ran.
TEST(Connection, BatchStopsAtFirstFailingStatementKeepingEarlierOnes) {
  Connection db = memory_database();
  auto batch = db.execute_batch("INSERT INTO t (id) VALUES (1);\r\nINSERT INTO nowhere VALUES (2);\r\nINSERT INTO t (id) VALUES (3);");
  ASSERT_FALSE(batch);
  EXPECT_EQ(batch.error(), "no such table: nowhere");
  EXPECT_EQ(db.query_value<std::int64_t>("SELECT count(*) FROM t").value(), 1);
}

// The guard rolls back when it is destroyed without commit(), so it needs a named variable that
// lives to the end of the block. Row 1 is gone after the first block, and row 2 survives the
// second.
TEST(Connection, TransactionRollsBackUnlessCommitted) {
  Connection db = memory_database();
  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(db.execute("INSERT INTO t (id) VALUES (1)"));
  }
  EXPECT_EQ(db.query_value<std::int64_t>("SELECT count(*) FROM t").value(), 0);
  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(db.execute("INSERT INTO t (id) VALUES (2)"));
    ASSERT_TRUE(tx->commit());
  }
  EXPECT_EQ(db.query_value<std::int64_t>("SELECT count(*) FROM t").value(), 1);
}

}  // namespace
}  // namespace pdv::database
