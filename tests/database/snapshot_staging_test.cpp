// The swap that puts the staged snapshot tables in place refuses, changing
// nothing, when what it relies on does not hold.

#include "database/snapshot_staging.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/snapshot_fixture.hpp"
#include "database/sync_snapshot.hpp"
#include "support/database_fixture.hpp"

namespace pdv::database {
namespace {

using pdv::testing::StartedDatabase;
using snapshot_testing::store_sync_snapshot;

const std::string kSnapshot =
    R"({"tenantId":"t","products":[{"id":"p1","sku":"s1","name":"Café","barcodes":[{"code":"789"}]}]})";

// Every table and index with the page its tree begins at.
std::vector<std::string> root_pages_of(Connection& db) {
  return db
      .query_all("SELECT name || '@' || rootpage FROM sqlite_master WHERE rootpage > 0 ORDER BY name",
                 [](const Statement& row) { return row.get<std::string>(0); })
      .value();
}

TEST(SnapshotStaging, ASwapThatWouldBreakTheFileIsRefusedAndChangesNothing) {
  const std::string mismatch = "the staged snapshot tables do not match the live ones";
  struct Case {
    const char* what;
    const char* before;  // run before the staged tables are made
    const char* after;   // run on the staged tables, just before the swap
    std::string error;   // empty: the swap goes through
  };
  const Case cases[] = {
      {"nothing out of place", "", "", ""},
      {"a twin without its index", "", "DROP INDEX staged_synced_products_tenant_sku_key", mismatch},
      {"a staged index with no live twin", "", "CREATE INDEX staged_extra ON staged_synced_products(name)", mismatch},
      {"a twin with one more column", "",
       "DROP TABLE staged_payment_methods;"
       "CREATE TABLE staged_payment_methods (id TEXT PRIMARY KEY, tenant_id TEXT NOT NULL, code TEXT NOT NULL,"
       " name TEXT NOT NULL, active INTEGER NOT NULL DEFAULT 1, payload_json TEXT NOT NULL, synced_at TEXT NOT NULL,"
       " extra TEXT)",
       mismatch},
      {"auto_vacuum on", "PRAGMA auto_vacuum = FULL; VACUUM", "",
       "the snapshot tables cannot be swapped while auto_vacuum is on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartedDatabase started;
    Connection& db = started.connection();
    ASSERT_TRUE(store_sync_snapshot(started.state(), "t", kSnapshot));
    ASSERT_TRUE(db.execute_batch(c.before));
    ASSERT_TRUE(create_staged_tables(db));
    ASSERT_TRUE(db.execute_batch(c.after));
    const std::vector<std::string> before = root_pages_of(db);

    auto swapped = swap_staged_tables(db);
    if (c.error.empty()) {
      ASSERT_TRUE(swapped) << swapped.error();
      EXPECT_NE(root_pages_of(db), before);
      // The live tables now hold the staged rows: none.
      EXPECT_EQ(db.query_value<std::int64_t>("SELECT count(*) FROM synced_products").value(), 0);
    } else {
      ASSERT_FALSE(swapped);
      EXPECT_EQ(swapped.error(), c.error);
      EXPECT_EQ(root_pages_of(db), before);
      EXPECT_EQ(read_sync_snapshot(started.state()).value(), kSnapshot);
      EXPECT_EQ(db.query_value<std::string>("SELECT name FROM synced_products").value(), "Café");
    }
    // Schema editing is off again on either path, and the file is whole.
    EXPECT_EQ(db.query_value<std::int64_t>("PRAGMA writable_schema").value(), 0);
    EXPECT_EQ(db.query_value<std::string>("PRAGMA integrity_check").value(), "ok");
    ASSERT_TRUE(drop_staged_tables(db));
  }
}

}  // namespace
}  // namespace pdv::database
