#include "database/sync_snapshot.hpp"

#include <memory>
#include <mutex>
#include <utility>

#include "database/snapshot_staging.hpp"
#include "database/snapshot_text.hpp"
#include "database/staged_save.hpp"
#include "database/snapshot_values.hpp"
#include "text/error_flow.hpp"
#include "text/json_record_writer.hpp"
#include "text/json_text.hpp"

namespace pdv::database {
namespace {

// The row's own payload_json stays empty: the text is in the parts
// (database/snapshot_text.hpp).
constexpr std::string_view kInsertSnapshotSql =
    "INSERT INTO staged_sync_snapshot(singleton, schema_version, terminal_id, payload_json, generated_at)\n"
    "VALUES (1, ?1, ?2, '', ?3)";

constexpr std::string_view kInsertProductSql =
    "INSERT INTO staged_synced_products(id, tenant_id, sku, name, product_type, unit_id,\n"
    "  payload_json, source_version, synced_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";

// A code the snapshot gives more than once keeps its last entry's values:
// the insert fails on the repeated code, and the update writes the later
// entry over the row. Not an INSERT OR REPLACE: a replacing insert may delete
// a row, so SQLite runs it under a statement journal of its own that copies
// every page the row touches, and that journal would be the larger half of
// a big save. A plain insert refused by a constraint has changed nothing.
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

std::expected<void, std::string> store_product(StagedSave& save, const SnapshotHeader& header, const Json& product) {
  RowStatements& statements = save.statements();
  const std::string id = text_or_empty(field(product, "id"));
  const std::string base_unit_id = text_or_empty(field(product, "baseUnitId"));
  const std::string payload = text::write_json(product);
  if (auto done = statements.run(kInsertProductSql, id, header.tenant_id, text_or_empty(field(product, "sku")),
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
    return statements.run(kOverwriteBarcodeSql, *code, header.tenant_id, id, variant_id, unit_id, payload,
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
    PDV_CHECK(statements.run(kInsertPriceSql, "offline:" + id, header.tenant_id, id, base_unit_id, *price, payload,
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
    PDV_CHECK(save.statements().run(kInsertPaymentMethodSql, *code, header.tenant_id, payload, header.generated_at));
    PDV_CHECK(save.wrote(1));
  }
  return {};
}

std::expected<void, std::string> store_people(StagedSave& save, const SnapshotHeader& header, const Json& root) {
  for (const Json& customer : array_field(root, "customers")) {
    const std::string payload = text::write_json(customer);
    PDV_CHECK(save.statements().run(kInsertCustomerSql, text_or_empty(field(customer, "id")), header.tenant_id,
                  text_or_empty(field(customer, "name")), payload, header.generated_at));
    PDV_CHECK(save.wrote(1));
  }
  for (const Json& user : array_field(root, "users")) {
    const std::string payload = text::write_json(user);
    PDV_CHECK(save.statements().run(kInsertUserSql, text_or_empty(field(user, "id")), header.tenant_id,
                  text_or_empty(field(user, "email")), text_or_empty(field(user, "name")), payload,
                  header.generated_at));
    PDV_CHECK(save.wrote(1));
  }
  for (const Json& approver : array_field(root, "discountApprovers")) {
    const std::string payload = text::write_json(approver);
    PDV_CHECK(save.statements().run(kUpsertApproverSql, text_or_empty(field(approver, "id")), header.tenant_id,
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
    PDV_CHECK(save.statements().run(kInsertStockSql, balance_key, header.tenant_id, header.business_unit_id,
                  warehouse_id, product_id, variant_id, text_of_value(field(balance, "available")).value_or("0"),
                  integer_only(field(balance, "version")).value_or(1), payload, header.generated_at));
    PDV_CHECK(save.wrote(1));
  }
  return {};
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

  PDV_CHECK(save.begin_step());
  PDV_CHECK(save.statements().run(kInsertSnapshotSql, header.schema_version, terminal_id, header.generated_at));
  PDV_CHECK(stage_snapshot_text(save, payload_json));
  for (const Json& product : array_field(root, "products")) PDV_CHECK(store_product(save, header, product));
  PDV_CHECK(store_payment_methods(save, header, root));
  PDV_CHECK(store_people(save, header, root));
  PDV_CHECK(store_stock(save, header, root));
  return save.commit_step();
}

}  // namespace

// What a replaced snapshot holds until its rows are gone: the save's turn,
// so the next save waits for them, the save's steps, and the parsed text.
struct ReplacedSnapshot::Rest {
  Rest(AppState& state, std::unique_lock<std::mutex> turn, Json parsed)
      : turn(std::move(turn)), save(state), parsed(std::move(parsed)) {}
  std::unique_lock<std::mutex> turn;  // let go after the save below has put its settings back
  StagedSave save;
  // Freed once the save has answered: freeing the millions of values of a
  // large catalogue takes longer than writing its text.
  Json parsed;
};

ReplacedSnapshot::ReplacedSnapshot(std::unique_ptr<Rest> rest) : rest_(std::move(rest)) {}
ReplacedSnapshot::ReplacedSnapshot(ReplacedSnapshot&&) noexcept = default;
ReplacedSnapshot::~ReplacedSnapshot() { (void)clear(); }

std::expected<void, std::string> ReplacedSnapshot::clear() {
  if (!rest_) return {};
  std::unique_ptr<Rest> rest = std::move(rest_);
  rest->parsed = Json();  // no longer needed, and its memory is the largest part
  return clear_staged_tables(rest->save);
}

std::expected<ReplacedSnapshot, std::string> replace_sync_snapshot(AppState& state, const std::string& terminal_id,
                                                                   const std::string& payload_json) {
  std::unique_lock one_save_at_a_time(state.snapshot_save_turn());
  // A poisoned lock is reported before anything else, a text that does not
  // parse included.
  PDV_CHECK(state.lock());
  // Parsed and read without the lock: nothing of the store is needed yet.
  PDV_TAKE(parsed, text::parse_json_text(payload_json));
  auto rest = std::make_unique<ReplacedSnapshot::Rest>(state, std::move(one_save_at_a_time), std::move(*parsed));
  const Json& root = rest->parsed;

  SnapshotHeader header;
  header.schema_version = integer_only(field(root, "schemaVersion")).value_or(1);
  header.generated_at = string_or_empty(field(root, "generatedAt"));
  header.tenant_id = string_or_empty(field(root, "tenantId"));
  header.business_unit_id = text_or_empty(field(root, "businessUnitId"));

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

std::expected<std::optional<std::string>, std::string> load_sync_snapshot(Connection& connection) {
  return load_snapshot_text(connection);
}

std::expected<std::optional<std::string>, std::string> read_sync_snapshot(AppState& state) {
  PDV_TAKE(guard, state.lock());
  return load_sync_snapshot(guard->connection());
}

}  // namespace pdv::database
