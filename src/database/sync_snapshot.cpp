#include "database/sync_snapshot.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <mutex>
#include <utility>

#include "database/snapshot_staging.hpp"
#include "database/snapshot_values.hpp"
#include "text/error_flow.hpp"
#include "text/json_record_writer.hpp"
#include "text/json_text.hpp"

namespace pdv::database {
namespace {

constexpr std::string_view kUpsertSnapshotSql =
    "INSERT INTO staged_sync_snapshot(singleton, schema_version, terminal_id, payload_json, generated_at)\n"
    "VALUES (1, ?1, ?2, ?3, ?4)\n"
    "ON CONFLICT(singleton) DO UPDATE SET schema_version = excluded.schema_version,\n"
    "  terminal_id = excluded.terminal_id, payload_json = excluded.payload_json,\n"
    "  generated_at = excluded.generated_at, saved_at = CURRENT_TIMESTAMP";

constexpr std::string_view kInsertProductSql =
    "INSERT INTO staged_synced_products(id, tenant_id, sku, name, product_type, unit_id,\n"
    "  payload_json, source_version, synced_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";

// A code the snapshot gives more than once keeps its last entry's values:
// the insert fails on the repeated code, and the update writes the later
// entry over the row. Not an INSERT OR REPLACE: a replacing insert may delete
// a row, so SQLite runs it under a statement journal of its own that copies
// every page the row touches, and that journal was the larger half of a big
// save. A plain insert refused by a constraint has changed nothing.
constexpr std::string_view kInsertBarcodeSql =
    "INSERT INTO staged_synced_barcodes(code, tenant_id, product_id, variant_id,\n"
    "  unit_id, payload_json, synced_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

constexpr std::string_view kOverwriteBarcodeSql =
    "UPDATE staged_synced_barcodes SET tenant_id = ?2, product_id = ?3, variant_id = ?4, unit_id = ?5,\n"
    "  payload_json = ?6, synced_at = ?7 WHERE code = ?1";

constexpr std::string_view kInsertPriceSql =
    "INSERT INTO staged_synced_prices(price_key, tenant_id, price_table_id, product_id,\n"
    "  unit_id, minimum_quantity, price, payload_json, synced_at)\n"
    "VALUES (?1, ?2, 'offline-effective', ?3, ?4, '1', ?5, ?6, ?7)";

constexpr std::string_view kInsertPaymentMethodSql =
    "INSERT INTO staged_payment_methods(id, tenant_id, code, name, payload_json, synced_at)\n"
    "VALUES (?1, ?2, ?1, ?1, ?3, ?4)";

constexpr std::string_view kInsertCustomerSql =
    "INSERT INTO staged_essential_customers(id, tenant_id, document_hash, name, payload_json, synced_at)\n"
    "VALUES (?1, ?2, NULL, ?3, ?4, ?5)";

constexpr std::string_view kInsertUserSql =
    "INSERT INTO staged_authorized_users(id, tenant_id, email, name, permissions_json,\n"
    "  payload_json, synced_at) VALUES (?1, ?2, ?3, ?4, '[]', ?5, ?6)";

// An approver who is also a user keeps the user's email and name.
constexpr std::string_view kUpsertApproverSql =
    "INSERT INTO staged_authorized_users(id, tenant_id, email, name, offline_credential_hash,\n"
    "  permissions_json, payload_json, synced_at) VALUES (?1, ?2, '', ?3, ?4,\n"
    "  '[\"sale.discount\"]', ?5, ?6)\n"
    "ON CONFLICT(id) DO UPDATE SET offline_credential_hash=excluded.offline_credential_hash,\n"
    "  permissions_json=excluded.permissions_json, payload_json=excluded.payload_json,\n"
    "  synced_at=excluded.synced_at";

constexpr std::string_view kInsertStockSql =
    "INSERT INTO staged_reference_inventory(balance_key, tenant_id, business_unit_id,\n"
    "  warehouse_id, product_id, variant_id, available, source_version, payload_json, synced_at)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";

constexpr std::string_view kLoadSnapshotSql = "SELECT payload_json FROM sync_snapshot WHERE singleton = 1";

using Json = nlohmann::json;

const Json kNull;
const Json kEmptyArray = Json::array();

// The member of an element, or null (which every way of reading takes as missing).
const Json& field(const Json& element, std::string_view key) {
  const Json* found = member_of(element, key);
  return found == nullptr ? kNull : *found;
}

// The elements of an array member; none when it is missing or no array.
const Json& array_field(const Json& element, std::string_view key) {
  const Json& value = field(element, key);
  return value.is_array() ? value : kEmptyArray;
}

std::string text_or_empty(const Json& value) { return text_of_value(value).value_or(std::string()); }
std::string string_or_empty(const Json& value) { return string_only(value).value_or(std::string()); }

// What every lookup row of one snapshot shares.
struct SnapshotHeader {
  std::int64_t schema_version = 1;
  std::string generated_at;
  std::string tenant_id;
  std::string business_unit_id;
};

// Row values are bound without a copy (SQLITE_STATIC): each one outlives the
// run of its row's statement, and the bindings are cleared right after it.
// With the database's memory security on, every copy SQLite makes of a bound
// text is an allocation of its own, locked into memory and wiped on release;
// those copies cost more than the inserts themselves.
std::expected<void, std::string> bind_row_value(Statement& statement, int index, std::string_view text) {
  if (sqlite3_bind_text64(statement.raw(), index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK) {
    return std::unexpected(std::string(sqlite3_errmsg(sqlite3_db_handle(statement.raw()))));
  }
  return {};
}
std::expected<void, std::string> bind_row_value(Statement& statement, int index, const std::string& text) {
  return bind_row_value(statement, index, std::string_view(text));
}
std::expected<void, std::string> bind_row_value(Statement& statement, int index,
                                                const std::optional<std::string>& text) {
  if (!text) return statement.bind(index, nullptr);
  return bind_row_value(statement, index, std::string_view(*text));
}
std::expected<void, std::string> bind_row_value(Statement& statement, int index, std::int64_t value) {
  return statement.bind(index, value);
}

// Binds the row's values and runs the statement once; a failure to run keeps
// SQLite's code.
template <class... Args>
DatabaseResult<void> run_row(Statement& statement, const Args&... args) {
  statement.reset();
  std::expected<void, std::string> bound;
  int index = 0;
  ((bound = bound ? bind_row_value(statement, ++index, args) : bound), ...);
  DatabaseResult<void> result =
      bound ? statement.run() : DatabaseResult<void>(std::unexpected(DatabaseError{SQLITE_ERROR, bound.error()}));
  statement.reset();
  return result;
}

template <class... Args>
std::expected<void, std::string> run_prepared(Statement& statement, const Args&... args) {
  PDV_CHECK(run_row(statement, args...));
  return {};
}

// The row statements of one save, each prepared on its first use and reused
// for every later row: a large snapshot writes hundreds of thousands of rows,
// and preparing each row's statement afresh cost more than its insert.
class RowStatements {
 public:
  explicit RowStatements(Connection& connection) : connection_(connection) {}

  std::expected<Statement*, std::string> get(std::string_view sql) {
    for (auto& [text, statement] : prepared_) {
      if (text.data() == sql.data()) return &statement;
    }
    PDV_TAKE(statement, connection_.prepare(sql));
    prepared_.emplace_back(sql, std::move(*statement));
    return &prepared_.back().second;
  }

  template <class... Args>
  std::expected<void, std::string> run(std::string_view sql, const Args&... args) {
    PDV_TAKE(statement, get(sql));
    return run_prepared(**statement, args...);
  }

 private:
  Connection& connection_;
  std::deque<std::pair<std::string_view, Statement>> prepared_;  // a deque keeps the addresses
};

template <class... Args>
std::expected<void, std::string> run(RowStatements& statements, std::string_view sql, const Args&... args) {
  return statements.run(sql, args...);
}

// A save holds the connection in steps: each step takes the lock, runs one
// short transaction and lets go, and between two steps every command that
// was waiting gets its turn. The new snapshot is written into the staged
// tables step by step and takes the live tables' place in one more step, so a
// save of a large catalogue no longer stops the outbox, the card ledger or the
// PIN check for the whole of its length.
//
// A step ends once it holds a few thousand rows, or sooner, once it has held
// the store for a few milliseconds while another command waits for it: a
// command that arrives in the middle of a step waits for one product's rows
// and the commit of what the step wrote, not for the whole step.
//
// Three connection settings differ inside each step, and they are put back
// before the lock is let go, so no other command runs with them:
// - Foreign keys are off. While they are on, SQLite checks every row against
//   them, and every row deleted from the products against both tables that
//   point at them. A save needs neither: it writes every barcode and price
//   row right after its own product, and empties the tables that point at the
//   products before the products.
// - Commits do not wait for the disk (synchronous NORMAL: the log is synced
//   at its checkpoints only). A step that a power cut takes back leaves
//   staged rows that nothing reads and the next save or start drops. The
//   swap, which is what makes the new snapshot the snapshot, runs outside the
//   steps and waits for the disk as every other commit does; its sync covers
//   the steps' writes before it.
// - A commit does not copy the log into the database (no automatic
//   checkpoint). With it on, a step's commit, or the commit of whichever
//   command came next, copied and synced every page the last steps wrote, and
//   that was the longest wait of all. The save checkpoints in a turn of its
//   own instead, once its steps have written enough since the last one.
// And one for the whole save:
// - The page cache may hold 64 MiB instead of about 2 MiB from the first step
//   to the last, so the pages of the staged tables stay at hand from one step
//   to the next instead of being read back and decrypted each time.
class StagedSave {
 public:
  using Clock = std::chrono::steady_clock;

  explicit StagedSave(AppState& state) : state_(state) {}
  StagedSave(const StagedSave&) = delete;
  StagedSave& operator=(const StagedSave&) = delete;
  ~StagedSave() {
    end_step();
    if (!previous_cache_size_) return;
    if (auto guard = state_.lock()) {
      (void)guard->connection().execute_batch("PRAGMA cache_size = " + std::to_string(*previous_cache_size_));
    }
  }

  std::expected<void, std::string> begin_step() {
    PDV_TAKE(guard, state_.lock());
    guard_.emplace(std::move(*guard));
    Connection& db = guard_->connection();
    if (!previous_cache_size_) {
      PDV_TAKE(cache_size, db.query_value<std::int64_t>("PRAGMA cache_size"));
      PDV_CHECK(db.execute_batch("PRAGMA cache_size = -65536"));
      previous_cache_size_ = *cache_size;
    }
    for (StepSetting& setting : step_settings_) {
      PDV_TAKE(current, db.query_value<std::int64_t>("PRAGMA " + std::string(setting.name)));
      if (*current == setting.during_step) continue;
      PDV_CHECK(db.execute_batch(pragma(setting.name, setting.during_step)));
      setting.previous = *current;
    }
    PDV_TAKE(transaction, Transaction::begin(db));
    transaction_.emplace(std::move(*transaction));
    statements_.emplace(db);
    rows_ = 0;
    began_ = Clock::now();
    return {};
  }

  // Commits the step, lets the waiting commands go first, and checkpoints
  // the log in a turn of its own when the steps since the last checkpoint
  // wrote enough.
  std::expected<void, std::string> commit_step() {
    statements_.reset();
    auto committed = transaction_->commit();
    end_step();
    if (!committed) return committed;
    state_.give_way(kGiveWayLimit);
    if (rows_since_checkpoint_ < kRowsPerCheckpoint) return {};
    rows_since_checkpoint_ = 0;
    {
      PDV_TAKE(guard, state_.lock());
      // Passive: copies what it can and never waits; what it leaves, the
      // next checkpoint copies.
      PDV_CHECK(guard->connection().execute_batch("PRAGMA wal_checkpoint(PASSIVE)"));
    }
    state_.give_way(kGiveWayLimit);
    return {};
  }

  // Counts rows written in this step; once the step is due, commits it and
  // begins the next one.
  std::expected<void, std::string> wrote(std::int64_t rows) {
    rows_ += rows;
    rows_since_checkpoint_ += rows;
    if (!step_is_due(kRowsPerStep)) return {};
    PDV_CHECK(commit_step());
    return begin_step();
  }

  // Counts deleted rows; deleting has no step of its own to begin.
  void deleted(std::int64_t rows) {
    rows_ += rows;
    rows_since_checkpoint_ += rows;
  }

  // A value that fills thousands of pages (the snapshot's whole text) has the
  // next commit checkpoint the log after it.
  void wrote_large_value() { rows_since_checkpoint_ = std::max(rows_since_checkpoint_, kRowsPerCheckpoint); }

  // True once the step holds `rows` rows, or once it holds any and has held
  // the store for a little while another command waits for it.
  bool step_is_due(std::int64_t rows) const {
    if (rows_ >= rows) return true;
    return rows_ > 0 && state_.others_waiting() && Clock::now() - began_ >= kHoldBeforeGivingWay;
  }

  Connection& connection() { return guard_->connection(); }
  RowStatements& statements() { return *statements_; }

  // Rolls back what the step has not committed and lets go of the lock.
  void end_step() {
    statements_.reset();
    transaction_.reset();
    for (StepSetting& setting : step_settings_) {
      if (setting.previous && guard_) (void)guard_->connection().execute_batch(pragma(setting.name, *setting.previous));
      setting.previous.reset();
    }
    guard_.reset();
  }

 private:
  // Smaller steps mean more commits, each writing again the pages that the
  // step before wrote too (the ends of every table and index).
  static constexpr std::int64_t kRowsPerStep = 2000;
  // How long a step may go on while another command waits for the store.
  static constexpr std::chrono::milliseconds kHoldBeforeGivingWay{4};
  // Rows written (or deleted) between two checkpoints: about the thousand
  // pages after which SQLite's own automatic checkpoint would run.
  static constexpr std::int64_t kRowsPerCheckpoint = 2000;
  static constexpr std::chrono::milliseconds kGiveWayLimit{200};

  struct StepSetting {
    std::string_view name;
    std::int64_t during_step;
    std::optional<std::int64_t> previous;  // set while the step's value is in place
  };
  static std::string pragma(std::string_view name, std::int64_t value) {
    return "PRAGMA " + std::string(name) + " = " + std::to_string(value);
  }

  AppState& state_;
  std::optional<AppState::Guard> guard_;
  std::array<StepSetting, 3> step_settings_{
      {{"foreign_keys", 0, std::nullopt}, {"synchronous", 1, std::nullopt}, {"wal_autocheckpoint", 0, std::nullopt}}};
  std::optional<Transaction> transaction_;
  std::optional<RowStatements> statements_;
  std::optional<std::int64_t> previous_cache_size_;
  std::int64_t rows_ = 0;
  std::int64_t rows_since_checkpoint_ = 0;
  Clock::time_point began_;
};

std::expected<void, std::string> store_product(StagedSave& save, const SnapshotHeader& header, const Json& product) {
  RowStatements& statements = save.statements();
  const std::string id = text_or_empty(field(product, "id"));
  const std::string base_unit_id = text_or_empty(field(product, "baseUnitId"));
  const std::string payload = text::write_json(product);
  if (auto done = run(statements, kInsertProductSql, id, header.tenant_id, text_or_empty(field(product, "sku")),
                      text_or_empty(field(product, "name")), text_or_empty(field(product, "type")), base_unit_id,
                      payload, header.schema_version, header.generated_at);
      !done) {
    return done;
  }
  std::int64_t rows = 1;

  PDV_TAKE(barcode_insert, statements.get(kInsertBarcodeSql));
  // An entry without a code, or with an empty one, is passed over.
  auto store_barcode = [&](const Json& entry, const std::optional<std::string>& variant_id,
                           const std::string& unit_id) -> std::expected<void, std::string> {
    auto code = text_of_value(field(entry, "code"));
    if (!code || code->empty()) return {};
    ++rows;
    const std::string payload = text::write_json(entry);
    auto inserted =
        run_row(**barcode_insert, *code, header.tenant_id, id, variant_id, unit_id, payload, header.generated_at);
    if (inserted) return {};
    if (inserted.error().code != SQLITE_CONSTRAINT_PRIMARYKEY) return std::unexpected(inserted.error().text);
    return run(statements, kOverwriteBarcodeSql, *code, header.tenant_id, id, variant_id, unit_id, payload,
               header.generated_at);
  };
  for (const Json& entry : array_field(product, "barcodes")) {
    PDV_CHECK(store_barcode(entry, string_only(field(entry, "variantId")),
                            string_only(field(entry, "unitId")).value_or(base_unit_id)));
  }
  for (const Json& variant : array_field(product, "variants")) {
    const std::optional<std::string> variant_id = text_or_empty(field(variant, "id"));
    const std::string unit_id = string_only(field(variant, "unitId")).value_or(base_unit_id);
    for (const Json& entry : array_field(variant, "barcodes")) PDV_CHECK(store_barcode(entry, variant_id, unit_id));
  }

  if (auto price = text_of_value(field(product, "offlinePrice"))) {
    ++rows;
    PDV_CHECK(run(statements, kInsertPriceSql, "offline:" + id, header.tenant_id, id, base_unit_id, *price, payload,
                  header.generated_at));
  }
  return save.wrote(rows);
}

std::expected<void, std::string> store_payment_methods(StagedSave& save, const SnapshotHeader& header,
                                                       const Json& root) {
  // The JSON Pointer "/policy/allowedPaymentMethods": both steps name object members.
  const Json* policy = member_of(root, "policy");
  const Json* methods = policy == nullptr ? nullptr : member_of(*policy, "allowedPaymentMethods");
  if (methods == nullptr || !methods->is_array()) return {};
  for (const Json& method : *methods) {
    auto code = string_only(method);
    if (!code) continue;
    // Written by the JSON writer, so quotes and backslashes in a code stay valid JSON.
    const std::string payload = text::write_json(Json{{"code", *code}});
    PDV_CHECK(run(save.statements(), kInsertPaymentMethodSql, *code, header.tenant_id, payload, header.generated_at));
    PDV_CHECK(save.wrote(1));
  }
  return {};
}

std::expected<void, std::string> store_people(StagedSave& save, const SnapshotHeader& header, const Json& root) {
  for (const Json& customer : array_field(root, "customers")) {
    const std::string payload = text::write_json(customer);
    PDV_CHECK(run(save.statements(), kInsertCustomerSql, text_or_empty(field(customer, "id")), header.tenant_id,
                  text_or_empty(field(customer, "name")), payload, header.generated_at));
    PDV_CHECK(save.wrote(1));
  }
  for (const Json& user : array_field(root, "users")) {
    const std::string payload = text::write_json(user);
    PDV_CHECK(run(save.statements(), kInsertUserSql, text_or_empty(field(user, "id")), header.tenant_id,
                  text_or_empty(field(user, "email")), text_or_empty(field(user, "name")), payload,
                  header.generated_at));
    PDV_CHECK(save.wrote(1));
  }
  for (const Json& approver : array_field(root, "discountApprovers")) {
    const std::string payload = text::write_json(approver);
    PDV_CHECK(run(save.statements(), kUpsertApproverSql, text_or_empty(field(approver, "id")), header.tenant_id,
                  text_or_empty(field(approver, "name")), text_or_empty(field(approver, "pinHash")), payload,
                  header.generated_at));
    PDV_CHECK(save.wrote(1));
  }
  return {};
}

std::expected<void, std::string> store_stock(StagedSave& save, const SnapshotHeader& header, const Json& root) {
  for (const Json& balance : array_field(root, "inventory")) {
    const std::string warehouse_id = text_or_empty(field(balance, "warehouseId"));
    const std::string product_id = text_or_empty(field(balance, "productId"));
    const std::optional<std::string> variant_id = string_only(field(balance, "variantId"));
    const std::string balance_key = warehouse_id + ":" + product_id + ":" + variant_id.value_or("base");
    const std::string payload = text::write_json(balance);
    PDV_CHECK(run(save.statements(), kInsertStockSql, balance_key, header.tenant_id, header.business_unit_id,
                  warehouse_id, product_id, variant_id, text_of_value(field(balance, "available")).value_or("0"),
                  integer_only(field(balance, "version")).value_or(1), payload, header.generated_at));
    PDV_CHECK(save.wrote(1));
  }
  return {};
}

// Rows deleted by one statement, and at most by one step. Deleting rows in
// steps costs more in all than dropping each table at once, but a drop frees
// a whole table in one statement, and on a large catalogue that held the
// store for longer than any other step of the save.
constexpr std::int64_t kRowsDeletedPerStatement = 250;
constexpr std::int64_t kRowsDeletedPerStep = 4000;

// Empties and drops the staged tables, in steps.
std::expected<void, std::string> clear_staged_tables(StagedSave& save) {
  for (;;) {
    PDV_CHECK(save.begin_step());
    do {
      PDV_TAKE(deleted, delete_staged_rows(save.connection(), kRowsDeletedPerStatement));
      if (*deleted == 0) {
        PDV_CHECK(drop_staged_tables(save.connection()));
        return save.commit_step();
      }
      save.deleted(*deleted);
    } while (!save.step_is_due(kRowsDeletedPerStep));
    PDV_CHECK(save.commit_step());
  }
}

// Writes the whole snapshot into freshly made staged tables; their previous
// rows, left by a save that stopped half-way, go first.
std::expected<void, std::string> stage_snapshot(StagedSave& save, const std::string& terminal_id,
                                                const std::string& payload_json, const SnapshotHeader& header,
                                                const Json& root) {
  PDV_CHECK(save.begin_step());
  PDV_TAKE(leftovers, staged_tables_exist(save.connection()));
  if (*leftovers) {
    save.end_step();
    PDV_CHECK(clear_staged_tables(save));
    PDV_CHECK(save.begin_step());
  }
  PDV_CHECK(create_staged_tables(save.connection()));
  PDV_CHECK(save.commit_step());

  // The whole text is one row, and one step of its own.
  PDV_CHECK(save.begin_step());
  PDV_CHECK(run(save.statements(), kUpsertSnapshotSql, header.schema_version, terminal_id, payload_json,
                header.generated_at));
  save.wrote_large_value();
  PDV_CHECK(save.commit_step());

  PDV_CHECK(save.begin_step());
  for (const Json& product : array_field(root, "products")) PDV_CHECK(store_product(save, header, product));
  PDV_CHECK(store_payment_methods(save, header, root));
  PDV_CHECK(store_people(save, header, root));
  PDV_CHECK(store_stock(save, header, root));
  return save.commit_step();
}

}  // namespace

// What a replaced snapshot holds until its rows are gone: the save's turn,
// so the next save waits for them, and the save's steps.
struct ReplacedSnapshot::Rest {
  Rest(AppState& state, std::unique_lock<std::mutex> turn) : turn(std::move(turn)), save(state) {}
  std::unique_lock<std::mutex> turn;  // let go after the save below has put its settings back
  StagedSave save;
};

ReplacedSnapshot::ReplacedSnapshot(std::unique_ptr<Rest> rest) : rest_(std::move(rest)) {}
ReplacedSnapshot::ReplacedSnapshot(ReplacedSnapshot&&) noexcept = default;
ReplacedSnapshot::~ReplacedSnapshot() { (void)clear(); }

std::expected<void, std::string> ReplacedSnapshot::clear() {
  if (!rest_) return {};
  std::unique_ptr<Rest> rest = std::move(rest_);
  return clear_staged_tables(rest->save);
}

std::expected<ReplacedSnapshot, std::string> replace_sync_snapshot(AppState& state, const std::string& terminal_id,
                                                                   const std::string& payload_json) {
  std::unique_lock one_save_at_a_time(state.snapshot_save_turn());
  // A poisoned lock is reported before anything else, as it always was.
  PDV_CHECK(state.lock());
  // Parsed and read without the lock: nothing of the store is needed yet.
  PDV_TAKE(parsed, text::parse_json_text(payload_json));
  const Json& root = *parsed;

  SnapshotHeader header;
  header.schema_version = integer_only(field(root, "schemaVersion")).value_or(1);
  header.generated_at = string_or_empty(field(root, "generatedAt"));
  header.tenant_id = string_or_empty(field(root, "tenantId"));
  header.business_unit_id = text_or_empty(field(root, "businessUnitId"));

  auto rest = std::make_unique<ReplacedSnapshot::Rest>(state, std::move(one_save_at_a_time));
  StagedSave& save = rest->save;
  if (auto staged = stage_snapshot(save, terminal_id, payload_json, header, root); !staged) {
    save.end_step();
    (void)clear_staged_tables(save);  // what is left is dropped by the next save or start
    return std::unexpected(with_live_table_names(staged.error()));
  }
  {
    PDV_TAKE(guard, state.lock());
    PDV_CHECK(swap_staged_tables(guard->connection()));
  }
  // The previous snapshot is now in the staged tables. The save has
  // succeeded whatever happens to them; what stays is dropped by the next
  // save or start.
  return ReplacedSnapshot(std::move(rest));
}

std::expected<void, std::string> store_sync_snapshot(AppState& state, const std::string& terminal_id,
                                                     const std::string& payload_json) {
  PDV_TAKE(replaced, replace_sync_snapshot(state, terminal_id, payload_json));
  (void)replaced->clear();
  return {};
}

std::expected<std::optional<std::string>, std::string> load_sync_snapshot(Connection& connection) {
  return connection.query_optional(kLoadSnapshotSql, [](const Statement& row) { return row.get<std::string>(0); });
}

std::expected<std::optional<std::string>, std::string> read_sync_snapshot(AppState& state) {
  PDV_TAKE(guard, state.lock());
  return load_sync_snapshot(guard->connection());
}

}  // namespace pdv::database
