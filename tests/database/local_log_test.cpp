/*
 * Checks the local log table through its insert, its limited read and its JSON form. Inserts go
 * through the shared state and also trim the table to its newest 5000 rows, while reads return the
 * newest entries first. Texts are stored as given, without being parsed.
 */
#include "database/local_log.hpp"

#include <gtest/gtest.h>

#include "support/database_fixture.hpp"

namespace pdv::database {
namespace {

TEST(LocalLog, StoresOpaqueTextsAndReadsNewestFirst) {
  testing::StartedDatabase started;
  ASSERT_TRUE(insert_local_log(started.state(), "INFO", "session", "first", std::nullopt));
  // Empty texts and a context that is not valid JSON are accepted and come back unchanged.
  ASSERT_TRUE(insert_local_log(started.state(), "", "", "", std::string("{not json")));
  auto logs = read_local_logs(started.state(), 10);
  ASSERT_TRUE(logs) << logs.error();
  ASSERT_EQ(logs->size(), 2u);
  EXPECT_EQ((*logs)[0].context_json, "{not json");
  EXPECT_EQ((*logs)[1].message, "first");
  EXPECT_GT((*logs)[0].id, (*logs)[1].id);
  EXPECT_EQ((*logs)[1].created_at.size(), 19u);  // YYYY-MM-DD HH:MM:SS
  EXPECT_EQ(local_logs_to_json({(*logs)[1]}),
            R"([{"id":)" + std::to_string((*logs)[1].id) +
                R"(,"level":"INFO","category":"session","message":"first","contextJson":null,"createdAt":")" +
                (*logs)[1].created_at + R"("}])");
  EXPECT_EQ(local_logs_to_json({}), "[]");
}

TEST(LocalLog, KeepsTheNewest5000AndClampsTheReadLimit) {
  testing::StartedDatabase started;
  Connection& db = started.connection();
  // Fills the table to exactly 5000 rows with plain SQL, so the single insert_local_log call below
  // is the one that goes over the limit.
  ASSERT_TRUE(db.execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
      "INSERT INTO local_logs(level, category, message) SELECT 'INFO', 'sync', 'entry ' || i FROM n"));
  const auto lowest = db.query_value<std::int64_t>("SELECT MIN(id) FROM local_logs");
  ASSERT_TRUE(insert_local_log(started.state(), "WARN", "device", "entry 5001", std::nullopt));
  EXPECT_EQ(db.query_value<std::int64_t>("SELECT COUNT(*) FROM local_logs"), 5000);
  // Of 5001 rows just the oldest goes, so the smallest id rises by one.
  EXPECT_EQ(db.query_value<std::int64_t>("SELECT MIN(id) FROM local_logs"), *lowest + 1);

  struct Case {
    std::int64_t limit;
    std::size_t rows;
  };
  // The limit is clamped into 1 to 500: 0 and -5 read one row, and 100000 reads 500.
  for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{2, 2}, Case{500, 500}, Case{100000, 500}}) {
    auto logs = read_local_logs(started.state(), c.limit);
    ASSERT_TRUE(logs) << logs.error();
    EXPECT_EQ(logs->size(), c.rows) << c.limit;
    EXPECT_EQ(logs->front().message, "entry 5001");
  }
}

TEST(LocalLog, AnEmptyTableReadsAsAnEmptyList) {
  testing::StartedDatabase started;
  auto logs = read_local_logs(started.state(), 50);
  ASSERT_TRUE(logs) << logs.error();
  EXPECT_TRUE(logs->empty());
}

}  // namespace
}  // namespace pdv::database
