/*
 * Replaces the stored snapshot and the lookup rows derived from it with the content of one JSON
 * text. The text is parsed before the database is touched; then the connection settings are
 * changed, a transaction empties the tables and fills them again, and the settings are put back
 * whether it commits or fails. The small readers at the top turn absent or mistyped fields into
 * defaults, so gaps in the JSON lead to empty values or skipped rows, not to exceptions. The order
 * matters in places: users go in before discount approvers, and a product's own barcodes before
 * those of its variants.
 */
#include "baseline/snapshot_baseline.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "database/snapshot_text.hpp"
#include "support/raw_sqlite.hpp"

namespace pdv::bench {
namespace {

using nlohmann::json;

// The snapshot store's "text of a value", enough for the sample's values:
// strings as they are, integers as digits; anything else has none.
std::optional<std::string> text_of(const json& element, const char* key) {
  if (!element.is_object()) return std::nullopt;
  auto found = element.find(key);
  if (found == element.end()) return std::nullopt;
  if (found->is_string()) return found->get<std::string>();
  // An integer 1250 gives "1250", while 12.5, true or null give nothing.
  if (found->is_number_integer()) return found->dump();
  return std::nullopt;
}

// Absent, mistyped and empty all look the same afterwards; callers that must tell them apart use
// the optional forms.
std::string text_or_empty(const json& element, const char* key) { return text_of(element, key).value_or(""); }

// Stricter than text_of: an integer 7 counts as absent here, where text_of would give "7".
std::optional<std::string> string_of(const json& element, const char* key) {
  if (!element.is_object()) return std::nullopt;
  auto found = element.find(key);
  if (found == element.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Anything but a JSON integer falls back to 1, including the string "3" and the number 3.0.
std::int64_t integer_or_one(const json& element, const char* key) {
  if (!element.is_object()) return 1;
  auto found = element.find(key);
  if (found == element.end() || !found->is_number_integer()) return 1;
  return found->get<std::int64_t>();
}

// Returns a reference, so large arrays are walked without a copy. It points into element or to the
// static empty array, which means element must outlive the loop over the result.
const json& array_or_empty(const json& element, const char* key) {
  static const json empty = json::array();
  if (!element.is_object()) return empty;
  auto found = element.find(key);
  return found != element.end() && found->is_array() ? *found : empty;
}

// The text in the store's parts, each bound as a blob without a copy.
void write_parts(sqlite3* db, std::string_view text) {
  sqlite3_stmt* insert = nullptr;
  raw::check(db, sqlite3_prepare_v2(db, "INSERT INTO sync_snapshot_parts(part, payload) VALUES (?1, ?2)", -1, &insert,
                                    nullptr),
             "prepare the part insert");
  std::int64_t part = 0;
  // Part numbers start at 1 and the last part may be shorter: a text of two and a half part sizes
  // gives parts 1 and 2 full and part 3 half full. An empty text writes none. A cut may fall
  // inside a UTF-8 character, which is harmless in a blob as long as the parts are joined in
  // order.
  for (std::size_t at = 0; at < text.size(); at += database::kSnapshotPartBytes) {
    const std::size_t length = std::min(database::kSnapshotPartBytes, text.size() - at);
    sqlite3_bind_int64(insert, 1, ++part);
    // SQLITE_STATIC makes SQLite read straight from text, so the caller's buffer must stay
    // unchanged until the statement is done with it.
    sqlite3_bind_blob64(insert, 2, text.data() + at, length, SQLITE_STATIC);
    const int rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    // This bare handle has no destructor to release it, so it is finalized before the failed code
    // goes to raw::check.
    if (rc != SQLITE_DONE) {
      sqlite3_finalize(insert);
      raw::check(db, rc, "insert a part");
    }
  }
  sqlite3_finalize(insert);
}

}  // namespace

// Must be called with no transaction open on db, as it begins one of its own.
void save_snapshot_by_hand(sqlite3* db, std::string_view terminal_id, const std::string& payload_json) {
  // Malformed JSON throws here, before any setting or row has changed.
  const json root = json::parse(payload_json);
  const std::int64_t schema_version = integer_or_one(root, "schemaVersion");
  const std::string generated_at = string_of(root, "generatedAt").value_or("");
  const std::string tenant_id = string_of(root, "tenantId").value_or("");
  // Unlike the tenant id above, an integer is accepted here and stored as its digits.
  const std::string business_unit_id = text_or_empty(root, "businessUnitId");

  // The store's settings for a save, put back afterwards as it does.
  const std::int64_t foreign_keys = raw::query_integer(db, "PRAGMA foreign_keys");
  const std::int64_t cache_size = raw::query_integer(db, "PRAGMA cache_size");
  const std::string restore =
      "PRAGMA foreign_keys = " + std::to_string(foreign_keys) + "; PRAGMA cache_size = " + std::to_string(cache_size);
  // SQLite ignores a change of foreign_keys inside a transaction, so this has to come before
  // BEGIN. With the checks off, the deletes and inserts below need not follow the order of parent
  // and child tables. A negative cache size counts KiB, so -65536 allows 64 MiB.
  raw::exec(db, "PRAGMA foreign_keys = 0; PRAGMA cache_size = -65536");
  raw::exec(db, "BEGIN DEFERRED");
  try {
    // The fixed singleton value keeps the table at one row, updated on later saves. payload_json
    // is left empty because the text itself goes to the parts table.
    raw::Statement snapshot(db,
                            "INSERT INTO sync_snapshot(singleton, schema_version, terminal_id, payload_json, generated_at) "
                            "VALUES (1, ?1, ?2, '', ?3) ON CONFLICT(singleton) DO UPDATE SET "
                            "schema_version = excluded.schema_version, terminal_id = excluded.terminal_id, "
                            "payload_json = excluded.payload_json, generated_at = excluded.generated_at, "
                            "saved_at = CURRENT_TIMESTAMP");
    snapshot.integer(1, schema_version).text(2, terminal_id).text(3, generated_at).run();

    // The plain inserts below count on empty tables, and entries absent from the new snapshot
    // vanish this way. Being in the same transaction, a failure later on brings the old rows back.
    raw::exec(db,
              "DELETE FROM sync_snapshot_parts; DELETE FROM synced_prices; DELETE FROM synced_barcodes; "
              "DELETE FROM synced_products; DELETE FROM payment_methods; DELETE FROM essential_customers; "
              "DELETE FROM authorized_users; DELETE FROM reference_inventory;");
    // Stores the text as received, not a dump of the parsed tree, so its bytes are unchanged.
    write_parts(db, payload_json);

    raw::Statement product_row(db,
                               "INSERT INTO synced_products(id, tenant_id, sku, name, product_type, unit_id, "
                               "payload_json, source_version, synced_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    // A repeated code: the plain insert is refused, the update writes the later entry over the row.
    raw::Statement barcode_row(db,
                               "INSERT INTO synced_barcodes(code, tenant_id, product_id, variant_id, "
                               "unit_id, payload_json, synced_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    // The parameters carry the same numbers as in the insert, with the code now used to find the
    // row.
    raw::Statement barcode_overwrite(db,
                                     "UPDATE synced_barcodes SET tenant_id = ?2, product_id = ?3, variant_id = ?4, "
                                     "unit_id = ?5, payload_json = ?6, synced_at = ?7 WHERE code = ?1");
    // The price table id and the minimum quantity are constants, so a product gets at most one
    // price row.
    raw::Statement price_row(db,
                             "INSERT INTO synced_prices(price_key, tenant_id, price_table_id, product_id, unit_id, "
                             "minimum_quantity, price, payload_json, synced_at) "
                             "VALUES (?1, ?2, 'offline-effective', ?3, ?4, '1', ?5, ?6, ?7)");

    // Shared by product and variant barcodes. An entry without a code, or with an empty one, is
    // skipped.
    auto barcode = [&](const json& entry, const std::string& product_id, const std::optional<std::string>& variant_id,
                       const std::string& unit_id) {
      auto code = text_of(entry, "code");
      if (!code || code->empty()) return;
      std::string payload = entry.dump();
      barcode_row.text(1, *code).text(2, tenant_id).text(3, product_id).optional_text(4, variant_id);
      barcode_row.text(5, unit_id).text(6, payload).text(7, generated_at);
      // Only a primary-key clash falls through to the update. If products A and B both list code
      // 789, B's insert is refused and the update turns the row into B's; the refused insert
      // leaves the transaction and its earlier rows intact.
      if (barcode_row.run_unless(SQLITE_CONSTRAINT_PRIMARYKEY)) return;
      barcode_overwrite.text(1, *code).text(2, tenant_id).text(3, product_id).optional_text(4, variant_id);
      barcode_overwrite.text(5, unit_id).text(6, payload).text(7, generated_at).run();
    };

    for (const json& product : array_or_empty(root, "products")) {
      const std::string id = text_or_empty(product, "id");
      const std::string unit = text_or_empty(product, "baseUnitId");
      const std::string payload = product.dump();
      const std::string sku = text_or_empty(product, "sku");
      product_row.text(1, id).text(2, tenant_id).text(3, sku);
      const std::string name = text_or_empty(product, "name");
      const std::string type = text_or_empty(product, "type");
      product_row.text(4, name).text(5, type).text(6, unit).text(7, payload).integer(8, schema_version);
      product_row.text(9, generated_at).run();

      // These entries may name their own variant and unit; without a unit they take the product's
      // base unit.
      for (const json& entry : array_or_empty(product, "barcodes")) {
        barcode(entry, id, string_of(entry, "variantId"), string_of(entry, "unitId").value_or(unit));
      }
      // Here variant and unit come from the enclosing variant, and the entry's own fields for them
      // are not read. Since this runs after the product's own barcodes, the variant wins a code
      // that both list.
      for (const json& variant : array_or_empty(product, "variants")) {
        const std::string variant_id = text_or_empty(variant, "id");
        const std::string variant_unit = string_of(variant, "unitId").value_or(unit);
        for (const json& entry : array_or_empty(variant, "barcodes")) barcode(entry, id, variant_id, variant_unit);
      }
      // No price text means no price row, whereas a price of "0" still writes one. The row for
      // product p1 has the key "offline:p1" and carries the whole product as its payload.
      if (auto price = text_of(product, "offlinePrice")) {
        const std::string key = "offline:" + id;
        price_row.text(1, key).text(2, tenant_id).text(3, id).text(4, unit).text(5, *price).text(6, payload);
        price_row.text(7, generated_at).run();
      }
    }

    // ?1 appears three times, so a method "CASH" has that text as id, code and name.
    raw::Statement method_row(db,
                              "INSERT INTO payment_methods(id, tenant_id, code, name, payload_json, synced_at) "
                              "VALUES (?1, ?2, ?1, ?1, ?3, ?4)");
    auto policy = root.is_object() ? root.find("policy") : root.end();
    // array_or_empty looks only one level down, so the policy is found first; a root that is no
    // object or has no policy leaves the table empty.
    if (root.is_object() && policy != root.end()) {
      for (const json& method : array_or_empty(*policy, "allowedPaymentMethods")) {
        if (!method.is_string()) continue;
        const std::string code = method.get<std::string>();
        const std::string payload = "{\"code\":\"" + code + "\"}";
        method_row.text(1, code).text(2, tenant_id).text(3, payload).text(4, generated_at).run();
      }
    }

    // The document hash is always NULL here; other customer fields are kept only inside the
    // payload.
    raw::Statement customer_row(db,
                                "INSERT INTO essential_customers(id, tenant_id, document_hash, name, payload_json, "
                                "synced_at) VALUES (?1, ?2, NULL, ?3, ?4, ?5)");
    for (const json& customer : array_or_empty(root, "customers")) {
      const std::string id = text_or_empty(customer, "id");
      const std::string name = text_or_empty(customer, "name");
      const std::string payload = customer.dump();
      customer_row.text(1, id).text(2, tenant_id).text(3, name).text(4, payload).text(5, generated_at).run();
    }

    // Users start with an empty permission list and no credential hash is set; the approver upsert
    // below can add both.
    raw::Statement user_row(db,
                            "INSERT INTO authorized_users(id, tenant_id, email, name, permissions_json, payload_json, "
                            "synced_at) VALUES (?1, ?2, ?3, ?4, '[]', ?5, ?6)");
    for (const json& user : array_or_empty(root, "users")) {
      const std::string id = text_or_empty(user, "id");
      const std::string email = text_or_empty(user, "email");
      const std::string name = text_or_empty(user, "name");
      const std::string payload = user.dump();
      user_row.text(1, id).text(2, tenant_id).text(3, email).text(4, name).text(5, payload).text(6, generated_at).run();
    }

    // Has to run after the users, whose plain insert would clash with an approver row of the same
    // id. For an approver who is already a user, the hash, permissions, payload and sync time are
    // replaced, while email and name stay. An approver not among the users gets a new row with an
    // empty email.
    raw::Statement approver_row(db,
                                "INSERT INTO authorized_users(id, tenant_id, email, name, offline_credential_hash, "
                                "permissions_json, payload_json, synced_at) VALUES (?1, ?2, '', ?3, ?4, "
                                "'[\"sale.discount\"]', ?5, ?6) ON CONFLICT(id) DO UPDATE SET "
                                "offline_credential_hash=excluded.offline_credential_hash, "
                                "permissions_json=excluded.permissions_json, payload_json=excluded.payload_json, "
                                "synced_at=excluded.synced_at");
    for (const json& approver : array_or_empty(root, "discountApprovers")) {
      const std::string id = text_or_empty(approver, "id");
      const std::string name = text_or_empty(approver, "name");
      const std::string hash = text_or_empty(approver, "pinHash");
      const std::string payload = approver.dump();
      approver_row.text(1, id).text(2, tenant_id).text(3, name).text(4, hash).text(5, payload);
      approver_row.text(6, generated_at).run();
    }

    raw::Statement stock_row(db,
                             "INSERT INTO reference_inventory(balance_key, tenant_id, business_unit_id, warehouse_id, "
                             "product_id, variant_id, available, source_version, payload_json, synced_at) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    for (const json& balance : array_or_empty(root, "inventory")) {
      const std::string warehouse = text_or_empty(balance, "warehouseId");
      const std::string product = text_or_empty(balance, "productId");
      const std::optional<std::string> variant = string_of(balance, "variantId");
      // Without a variant the key ends in "base", as in "w1:p1:base", while the variant column
      // itself is NULL.
      const std::string key = warehouse + ":" + product + ":" + variant.value_or("base");
      // An absent amount is stored as the text "0".
      const std::string available = text_of(balance, "available").value_or("0");
      const std::string payload = balance.dump();
      stock_row.text(1, key).text(2, tenant_id).text(3, business_unit_id).text(4, warehouse).text(5, product);
      stock_row.optional_text(6, variant).text(7, available).integer(8, integer_or_one(balance, "version"));
      stock_row.text(9, payload).text(10, generated_at).run();
    }

    raw::exec(db, "COMMIT");
  } catch (...) {
    // The statements are already destroyed by the unwinding. The rollback comes first, as
    // foreign_keys could not be restored inside the transaction. Both plain calls ignore their
    // results, so the original exception is the one that reaches the caller.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(db, restore.c_str(), nullptr, nullptr, nullptr);
    throw;
  }
  // Runs after the commit and outside the try, so an error here is reported but the saved snapshot
  // stays.
  raw::exec(db, restore.c_str());
}

}  // namespace pdv::bench
