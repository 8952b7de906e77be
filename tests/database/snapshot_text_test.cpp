// The snapshot's text in parts: read back byte for byte whatever its length,
// from the parts or from the row of a database written before them, by the
// command's read and by the reset's archive alike.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "database/schema.hpp"
#include "database/snapshot_fixture.hpp"
#include "database/snapshot_staging.hpp"
#include "database/snapshot_text.hpp"
#include "database/sync_snapshot.hpp"
#include "database/terminal_reset.hpp"
#include "support/database_fixture.hpp"
#include "support/fakes.hpp"

namespace pdv::database {
namespace {

using pdv::testing::StartedDatabase;
using snapshot_testing::store_sync_snapshot;

std::int64_t value_of(Connection& db, const std::string& sql) { return db.query_value<std::int64_t>(sql).value(); }

// Many rows in sqlite_master have no SQL of their own, such as automatic indexes, and joining a
// NULL with || would turn the whole line into NULL, hence the ifnull. Sorting by type and name
// makes two databases comparable even when their objects were created in a different order.
std::vector<std::string> schema_of(Connection& db) {
  return db
      .query_all("SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master ORDER BY type, name",
                 [](const Statement& row) { return row.get<std::string>(0); })
      .value();
}

// A JSON text of exactly `size` bytes (at least 40) whose two- and four-byte
// characters fall across the ends of parts.
std::string text_of_size(std::size_t size) {
  std::string text = R"({"products":[],"nota":")";
  const std::string tail = "\"}";
  const std::string pieces[] = {"a", "ção", "€", "𝄞", "\\\"", "\\n"};
  for (std::size_t i = 0; text.size() + tail.size() < size; ++i) {
    const std::string& piece = pieces[i % std::size(pieces)];
    // A piece goes in only when it and the tail still fit; otherwise a one-byte "a" does, so the
    // text ends exactly on size without cutting a character or an escape. For 40 the prefix is 23
    // bytes; the first five pieces add 1, 5, 3, 4 and 2 to reach 38, and the tail makes 40.
    text += text.size() + piece.size() + tail.size() <= size ? piece : "a";
  }
  return text + tail;
}

// The previous version's form: the whole text in the row, no parts table.
void write_as_the_previous_version(Connection& db, const std::string& text) {
  ASSERT_TRUE(db.execute_batch("DROP TABLE sync_snapshot_parts"));
  ASSERT_TRUE(db.execute("INSERT INTO sync_snapshot(singleton, schema_version, terminal_id, payload_json, generated_at)"
                         " VALUES (1, 1, 'term-1', ?1, '')",
                         text));
}

TEST(SnapshotText, ReadsBackByteForByteWhateverItsLength) {
  constexpr std::size_t part = kSnapshotPartBytes;
  // These sit on both sides of a part's end: the expected part counts are 1, 1, 1, 2 and 4. All go
  // through one database, so each save also has to clear the parts of the text before it.
  const std::size_t sizes[] = {40, part - 1, part, part + 1, 3 * part + 17};
  StartedDatabase started;
  Connection& db = started.connection();
  for (std::size_t size : sizes) {
    const std::string text = text_of_size(size);
    ASSERT_EQ(text.size(), size);
    ASSERT_TRUE(store_sync_snapshot(started.state(), "t", text)) << size;
    EXPECT_EQ(read_sync_snapshot(started.state()).value(), text) << size;
    // Division rounded up: a text of exactly one part gives 1, and one byte more gives 2.
    const auto parts = static_cast<std::int64_t>((size + part - 1) / part);
    EXPECT_EQ(value_of(db, "SELECT count(*) FROM sync_snapshot_parts"), parts) << size;
    // SQLite's length() counts characters for TEXT but bytes for a BLOB. The text has multi-byte
    // characters, so this equality holds only when the parts are stored as bytes.
    EXPECT_EQ(value_of(db, "SELECT max(length(payload)) FROM sync_snapshot_parts"),
              static_cast<std::int64_t>(std::min(size, part)))
        << size;
    EXPECT_EQ(value_of(db, "SELECT length(payload_json) FROM sync_snapshot"), 0) << size;
  }
}

// A save deletes the replaced text a part at a time, as it wrote it.
TEST(SnapshotText, AStatementDeletesOnePartOfTheReplacedText) {
  StartedDatabase started;
  const std::string text = text_of_size(3 * kSnapshotPartBytes);
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t", text));
  // Unlike store_sync_snapshot, this returns while the replaced text is still in the staged
  // tables, which lets the test look at the deletion one step at a time.
  auto replaced = replace_sync_snapshot(started.state(), "t", "{}");
  ASSERT_TRUE(replaced) << replaced.error();
  {
    auto guard = started.state().lock();
    ASSERT_TRUE(guard);
    Connection& db = guard->connection();
    EXPECT_EQ(value_of(db, "SELECT count(*) FROM staged_sync_snapshot_parts"), 3);
    ASSERT_TRUE(db.execute("DELETE FROM staged_sync_snapshot"));  // the table before the parts
    // A part counts as kRowsPerSnapshotPart rows against the limit of 250, not as one row, so this
    // call stops after a single part and two of the three remain.
    EXPECT_EQ(delete_staged_rows(db, 250).value(), kRowsPerSnapshotPart);
    EXPECT_EQ(value_of(db, "SELECT count(*) FROM staged_sync_snapshot_parts"), 2);
  }
  ASSERT_TRUE(replaced->clear());
  EXPECT_EQ(read_sync_snapshot(started.state()).value(), "{}");
  EXPECT_FALSE(staged_tables_exist(started.connection()).value());
}

TEST(SnapshotText, ADatabaseOfThePreviousVersionReadsTheSameTextAndTakesTheNextSave) {
  StartedDatabase fresh;
  StartedDatabase started;
  Connection& db = started.connection();
  const std::string old_text = text_of_size(kSnapshotPartBytes + 5);
  write_as_the_previous_version(db, old_text);

  // The next start brings the parts table; the text stays in its row.
  ASSERT_TRUE(apply_schema(db));
  EXPECT_EQ(schema_of(db), schema_of(fresh.connection()));
  EXPECT_EQ(read_sync_snapshot(started.state()).value(), old_text);
  // No parts after the start means the text was not moved, so the read above had to take it from
  // the row.
  EXPECT_EQ(value_of(db, "SELECT count(*) FROM sync_snapshot_parts"), 0);

  const std::string new_text = text_of_size(2 * kSnapshotPartBytes + 3);
  ASSERT_TRUE(store_sync_snapshot(started.state(), "term-2", new_text));
  EXPECT_EQ(read_sync_snapshot(started.state()).value(), new_text);
  EXPECT_EQ(value_of(db, "SELECT count(*) FROM sync_snapshot_parts"), 3);
  // Once the text is in parts the row's own column must be empty; the next read would otherwise
  // have two candidate texts.
  EXPECT_EQ(value_of(db, "SELECT length(payload_json) FROM sync_snapshot"), 0);
  EXPECT_FALSE(staged_tables_exist(db).value());
  EXPECT_EQ(schema_of(db), schema_of(fresh.connection()));
  EXPECT_EQ(db.query_value<std::string>("PRAGMA integrity_check").value(), "ok");
}

std::string confirmation_for(Connection& db) {
  // The confirmation is built from the last six characters of the device id in upper case: an id
  // ending in "ab12cd" gives "RESETAR-AB12CD". The id must have at least six characters.
  std::string id = db.query_value<std::string>("SELECT device_id FROM device_identity").value();
  std::string tail = id.substr(id.size() - 6);
  // toupper is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char first.
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "RESETAR-" + tail;
}

TEST(SnapshotText, TheResetArchivesTheTextWholeAndWipesItsParts) {
  const std::string text = text_of_size(2 * kSnapshotPartBytes + 9);
  for (bool previous_version : {false, true}) {
    StartedDatabase started;
    Connection& db = started.connection();
    if (previous_version) {
      write_as_the_previous_version(db, text);
      // This brings back the parts table that the helper dropped; the count after the reset needs
      // it to exist in both rounds.
      ASSERT_TRUE(apply_schema(db));
    } else {
      ASSERT_TRUE(store_sync_snapshot(started.state(), "term-1", text));
    }
    testing::FakeClock clock;
    ASSERT_TRUE(archive_and_reset_terminal(started.state(), "troca de loja", confirmation_for(db), clock));
    EXPECT_EQ(db.query_value<std::string>("SELECT snapshot_json FROM local_reset_archives").value(), text)
        << previous_version;
    EXPECT_EQ(value_of(db, "SELECT count(*) FROM sync_snapshot_parts"), 0) << previous_version;
    EXPECT_EQ(read_sync_snapshot(started.state()).value(), std::nullopt) << previous_version;
  }
}

}  // namespace
}  // namespace pdv::database
