// A snapshot save killed, or cut short by a power loss, at its writes and
// syncs: the next start finds the snapshot of before or the new one, each
// whole with its own text parts and lookup rows, never a mix, and no staged
// table left. The snapshot of before is in parts, or in its row as the
// version before the parts wrote it (the first save after an upgrade).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "database/app_state.hpp"
#include "database/encrypted_open.hpp"
#include "database/schema.hpp"
#include "database/schema_scripts.hpp"
#include "database/snapshot_fixture.hpp"
#include "database/snapshot_staging.hpp"
#include "database/snapshot_text.hpp"
#include "database/sync_snapshot.hpp"
#include "support/cutting_vfs.hpp"
#include "support/fakes.hpp"

namespace pdv::database {
namespace {

namespace fs = std::filesystem;
using pdv::testing::CutPlan;
using snapshot_testing::store_sync_snapshot;

// Products with a barcode and a price each, and one user, all named `name`;
// `padding` bytes more make the text span more parts.
std::string snapshot_of(int products, const std::string& name, std::size_t padding = 0) {
  std::string json = R"({"tenantId":"t","nota":")" + std::string(padding, 'x') + R"(","users":[{"id":"u","name":")" +
                     name + R"("}],"products":[)";
  for (int i = 0; i < products; ++i) {
    const std::string id = std::to_string(i);
    if (i > 0) json += ",";
    json += R"({"id":"p)" + id + R"(","sku":"s)" + id + R"(","name":")" + name + R"(","offlinePrice":"1.00",)" +
            R"("barcodes":[{"code":"c)" + id + R"("}]})";
  }
  return json + "]}";
}

DatabaseKey test_key() {
  std::array<std::uint8_t, DatabaseKey::kSize> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return DatabaseKey(bytes);
}

std::int64_t count_of(Connection& db, const std::string& sql) { return db.query_value<std::int64_t>(sql).value(); }

std::int64_t parts_of(const std::string& text) {
  return static_cast<std::int64_t>((text.size() + kSnapshotPartBytes - 1) / kSnapshotPartBytes);
}

// The form of the snapshot of before: true when it is in its row, as the
// version before the parts wrote it.
class SnapshotCut : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    pristine_ = folder_.path() / "pristine.sqlite3";
    work_ = folder_.path() / "halmek-pdv.sqlite3";
    auto db = open_encrypted_connection(pristine_, key_);
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(apply_schema(*db));
    for (const SchemaScript& migration : migration_scripts()) {
      ASSERT_TRUE(apply_migration(*db, migration.version, migration.text));
    }
    AppState state(std::move(*db), pristine_.string());
    ASSERT_TRUE(store_sync_snapshot(state, "t", old_snapshot_));
    if (old_in_row()) {
      auto guard = state.lock();
      ASSERT_TRUE(guard);
      ASSERT_TRUE(guard->connection().execute("UPDATE sync_snapshot SET payload_json = ?1", old_snapshot_));
      ASSERT_TRUE(guard->connection().execute("DELETE FROM sync_snapshot_parts"));
    }
  }

  bool old_in_row() const { return GetParam(); }

  // The database as it stood before the save, again at the working path.
  void restore_pristine() {
    for (const char* suffix : {"", "-wal", "-shm"}) {
      fs::path file = work_;
      file += suffix;
      fs::remove(file);
    }
    fs::copy_file(pristine_, work_);
  }

  // Runs the save in a child under the plan; gives the child's operations
  // when it ran to its end, nothing when it was cut.
  std::optional<std::string> save_in_child(CutPlan plan) {
    int channel[2];
    EXPECT_EQ(::pipe(channel), 0);
    pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      testing::install_cutting_vfs(plan);
      auto db = open_encrypted_connection(work_, key_);
      if (!db) ::_exit(2);
      AppState state(std::move(*db), work_.string());
      if (!store_sync_snapshot(state, "t", new_snapshot_)) ::_exit(3);
      const std::string& operations = testing::cutting_vfs_operations();
      (void)!::write(channel[1], operations.data(), operations.size());
      ::_exit(0);
    }
    ::close(channel[1]);
    std::string operations;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) operations.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    if (operations.empty()) return std::nullopt;
    return operations;
  }

  // What the next start finds: one whole snapshot, and after the schema
  // script no staged table. Gives true for the new snapshot.
  bool check_after_cut(const std::string& where) {
    auto db = open_encrypted_connection(work_, key_);
    EXPECT_TRUE(db) << where << ": " << db.error();
    if (!db) return false;
    const std::string text = load_sync_snapshot(*db).value().value_or("");
    const bool is_new = text == new_snapshot_;
    EXPECT_TRUE(is_new || text == old_snapshot_) << where << ": a snapshot that was never saved";
    const std::string name = is_new ? "novo" : "antigo";
    const std::int64_t products = is_new ? kNewProducts : kOldProducts;
    EXPECT_EQ(count_of(*db, "SELECT count(*) FROM synced_products"), products) << where;
    EXPECT_EQ(count_of(*db, "SELECT count(*) FROM synced_products WHERE name = '" + name + "'"), products) << where;
    EXPECT_EQ(count_of(*db, "SELECT count(*) FROM synced_barcodes"), products) << where;
    EXPECT_EQ(count_of(*db, "SELECT count(*) FROM synced_prices"), products) << where;
    EXPECT_EQ(count_of(*db, "SELECT count(*) FROM authorized_users WHERE name = '" + name + "'"), 1) << where;
    const bool in_row = !is_new && old_in_row();
    EXPECT_EQ(count_of(*db, "SELECT count(*) FROM sync_snapshot_parts"), in_row ? 0 : parts_of(text)) << where;
    EXPECT_EQ(count_of(*db, "SELECT length(payload_json) > 0 FROM sync_snapshot"), in_row ? 1 : 0) << where;
    EXPECT_TRUE(apply_schema(*db)) << where;
    EXPECT_FALSE(staged_tables_exist(*db).value()) << where;
    EXPECT_EQ(db->query_value<std::string>("PRAGMA integrity_check").value(), "ok") << where;
    return is_new;
  }

  static constexpr int kOldProducts = 10;
  static constexpr int kNewProducts = 2500;
  testing::TemporaryFolder folder_;
  DatabaseKey key_ = test_key();
  fs::path pristine_;
  fs::path work_;
  const std::string old_snapshot_ = snapshot_of(kOldProducts, "antigo");
  // Several parts, the last one short.
  const std::string new_snapshot_ = snapshot_of(kNewProducts, "novo", 3 * kSnapshotPartBytes);
};

TEST_P(SnapshotCut, AKillOrAPowerCutAtAnyWriteOrSyncLeavesOneWholeSnapshot) {
  ASSERT_GT(parts_of(new_snapshot_), 3);
  restore_pristine();
  const std::optional<std::string> operations = save_in_child(CutPlan{});
  ASSERT_TRUE(operations);
  ASSERT_TRUE(check_after_cut("a save left to finish"));

  // Every sync and the write just before it (where a commit becomes
  // durable, or does not), and writes spread over the whole save.
  std::set<std::int64_t> cuts;
  const auto total = static_cast<std::int64_t>(operations->size());
  for (std::int64_t i = 0; i < total; ++i) {
    if ((*operations)[static_cast<std::size_t>(i)] != 's') continue;
    cuts.insert(i);
    if (i > 0) cuts.insert(i - 1);
  }
  for (std::int64_t i = 0; i < 24; ++i) cuts.insert(i * (total - 1) / 23);
  ASSERT_GT(cuts.size(), 20u) << *operations;

  int new_found = 0;
  int old_found = 0;
  for (std::int64_t cut : cuts) {
    for (bool power_cut : {false, true}) {
      restore_pristine();
      const std::string where = std::string(power_cut ? "power cut" : "kill") + " before operation " +
                                std::to_string(cut) + " of " + std::to_string(total);
      EXPECT_FALSE(save_in_child(CutPlan{.cut_before = cut, .power_cut = power_cut})) << where;
      (check_after_cut(where) ? new_found : old_found) += 1;
      if (HasFailure()) return;
    }
  }
  // Cuts early in the save keep the old snapshot, late ones the new.
  EXPECT_GT(old_found, 0);
  EXPECT_GT(new_found, 0);

  // A save after a cut runs as any other.
  restore_pristine();
  ASSERT_FALSE(save_in_child(CutPlan{.cut_before = total / 2, .power_cut = true}));
  ASSERT_TRUE(save_in_child(CutPlan{}));
  EXPECT_TRUE(check_after_cut("a save after a cut"));
}

INSTANTIATE_TEST_SUITE_P(BeforeInPartsOrInItsRow, SnapshotCut, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("BeforeInItsRow") : std::string("BeforeInParts");
                         });

}  // namespace
}  // namespace pdv::database
