// The offline snapshot: the stored text and the lookup tables rebuilt from it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "database/schema.hpp"
#include "database/snapshot_fixture.hpp"
#include "database/snapshot_staging.hpp"
#include "database/sync_snapshot.hpp"
#include "support/database_fixture.hpp"

namespace pdv::database {
namespace {

using pdv::testing::StartedDatabase;
using snapshot_testing::store_sync_snapshot;

// Rows of a query, each as its columns joined by "|", NULL written as "NULL".
std::vector<std::string> rows_of(Connection& db, const std::string& sql) {
  auto rows = db.query_all(sql, [](const Statement& row) -> std::expected<std::string, std::string> {
    std::string line;
    for (int i = 0; i < row.column_count(); ++i) {
      if (i > 0) line += "|";
      // The NULL check has to come first: sqlite3_column_text returns a null pointer for a NULL
      // column, and appending that to a string is undefined.
      if (row.is_null(i)) {
        line += "NULL";
      } else {
        // SQLite converts numbers to text here, so an integer 1 reads as "1". The pointer is valid
        // just until the row moves on or the column is converted again, so the text is copied at
        // once.
        line += reinterpret_cast<const char*>(sqlite3_column_text(row.raw(), i));
      }
    }
    return line;
  });
  // A failed query is recorded as a test failure here and then reads as no rows, so a caller that
  // expects an empty result can't pass by accident.
  EXPECT_TRUE(rows) << rows.error();
  return rows.value_or(std::vector<std::string>{});
}

// A table name can't be a bound parameter in SQLite, so it is joined into the statement; callers
// pass fixed names.
std::int64_t count_of(Connection& db, const std::string& table) {
  return db.query_value<std::int64_t>("SELECT COUNT(*) FROM " + table).value();
}

// Tests that compare contents before and after a save walk this list twice and pair the results by
// position, so its order must stay the same within a run.
const char* const kLookupTables[] = {"synced_products", "synced_barcodes",  "synced_prices",      "payment_methods",
                                     "essential_customers", "authorized_users", "reference_inventory"};

// A snapshot that fills every lookup table.
const std::string kFullSnapshot = R"({
  "schemaVersion": 3, "generatedAt": "2024-05-01T10:00:00Z", "tenantId": "t1", "businessUnitId": 77,
  "terminalId": "from-json",
  "products": [
    {"id": "p1", "sku": "S1", "name": "Café", "type": "GOOD", "baseUnitId": "UN", "offlinePrice": "12.50",
     "barcodes": [{"code": "789", "unitId": "CX", "variantId": 5}, {"code": 42}, {"code": ""}, {"code": null}, {}, "bare"],
     "variants": [{"id": "v1", "barcodes": [{"code": "v-1", "unitId": "IGNORED", "variantId": "IGNORED"}]},
                  {"unitId": "KG", "barcodes": [{"code": "v-2"}]}]},
    {"id": "p2", "sku": "S2", "name": "Chá", "type": "GOOD", "baseUnitId": "UN", "offlinePrice": 10.0,
     "barcodes": [{"code": "789", "variantId": "var-x"}]}
  ],
  "policy": {"allowedPaymentMethods": ["CASH", 7, "PIX"]},
  "customers": [{"id": "c1", "name": "Ana", "doc": "1"}],
  "users": [{"id": "u1", "email": "a@x", "name": "Ana"}, {"id": "u2", "email": "b@x", "name": "Bia"}],
  "discountApprovers": [{"id": "u1", "name": "Outro nome", "pinHash": "h1"}, {"id": "m9", "name": "Gerente"}],
  "inventory": [
    {"warehouseId": "w1", "productId": "p1", "available": 12.50, "version": 4, "businessUnitId": "ignored"},
    {"warehouseId": "w1", "productId": "p1", "variantId": "", "version": "4"},
    {"warehouseId": "w1", "productId": "p2", "variantId": "v9", "available": "3.000"}
  ]
})";

TEST(SyncSnapshot, NothingStoredReadsAsNoValue) {
  StartedDatabase started;
  auto stored = read_sync_snapshot(started.state());
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(*stored, std::nullopt);
}

// The barcode list of p1 mixes usable codes with ones that give no row: an empty code, a null one,
// an object without a code and a bare string. The numeric code 42 does count and is stored as
// text.
TEST(SyncSnapshot, FullSnapshotFillsEveryLookupTable) {
  StartedDatabase started;
  auto saved = store_sync_snapshot(started.state(), "terminal-arg", kFullSnapshot);
  ASSERT_TRUE(saved) << saved.error();
  Connection& db = started.connection();

  EXPECT_EQ(read_sync_snapshot(started.state()).value(), kFullSnapshot);
  // The terminal comes from the argument, not from the "terminalId" in the JSON, while version and
  // time come from the root of the JSON.
  EXPECT_EQ(rows_of(db, "SELECT schema_version, terminal_id, generated_at FROM sync_snapshot"),
            std::vector<std::string>{"3|terminal-arg|2024-05-01T10:00:00Z"});

  EXPECT_EQ(rows_of(db, "SELECT id, tenant_id, sku, name, product_type, unit_id, source_version, synced_at"
                        " FROM synced_products ORDER BY id"),
            (std::vector<std::string>{"p1|t1|S1|Café|GOOD|UN|3|2024-05-01T10:00:00Z",
                                      "p2|t1|S2|Chá|GOOD|UN|3|2024-05-01T10:00:00Z"}));
  // The payload is the element written out again, not a slice of the input: spaces are gone and
  // keys are sorted. The number keeps its form here as 10.0, though the price column below holds
  // "10".
  EXPECT_EQ(rows_of(db, "SELECT payload_json FROM synced_products WHERE id = 'p2'"),
            std::vector<std::string>{R"({"barcodes":[{"code":"789","variantId":"var-x"}],"baseUnitId":"UN",)"
                                     R"("id":"p2","name":"Chá","offlinePrice":10.0,"sku":"S2","type":"GOOD"})"});

  // The product's own entries: its variantId only as a string, its unit or the
  // base unit. Variant entries: the variant's id (empty when missing) and unit.
  // The same code under a later product replaces the earlier row.
  EXPECT_EQ(rows_of(db, "SELECT code, tenant_id, product_id, variant_id, unit_id, payload_json"
                        " FROM synced_barcodes ORDER BY code"),
            (std::vector<std::string>{
                "42|t1|p1|NULL|UN|{\"code\":42}",
                "789|t1|p2|var-x|UN|{\"code\":\"789\",\"variantId\":\"var-x\"}",
                "v-1|t1|p1|v1|UN|{\"code\":\"v-1\",\"unitId\":\"IGNORED\",\"variantId\":\"IGNORED\"}",
                "v-2|t1|p1||KG|{\"code\":\"v-2\"}",
            }));

  // Each product with a usable offlinePrice gives one row keyed "offline:" plus its id, with
  // quantity 1 and no variant. A price given as a string keeps its digits ("12.50"), while the
  // number 10.0 is shortened to "10".
  EXPECT_EQ(rows_of(db, "SELECT price_key, tenant_id, price_table_id, product_id, variant_id, unit_id,"
                        " minimum_quantity, price, promotional_price, valid_from, valid_until, synced_at"
                        " FROM synced_prices ORDER BY price_key"),
            (std::vector<std::string>{
                "offline:p1|t1|offline-effective|p1|NULL|UN|1|12.50|NULL|NULL|NULL|2024-05-01T10:00:00Z",
                "offline:p2|t1|offline-effective|p2|NULL|UN|1|10|NULL|NULL|NULL|2024-05-01T10:00:00Z"}));
  // The comparison gives 1 for equal payloads, 0 for different ones and NULL if either is missing,
  // so two rows of "1" mean each price carries its product's full payload.
  EXPECT_EQ(rows_of(db, "SELECT p.payload_json = s.payload_json FROM synced_prices s"
                        " JOIN synced_products p ON p.id = s.product_id"),
            (std::vector<std::string>{"1", "1"}));

  // The list holds plain codes, so the code also serves as id and name and the payload is made
  // from it. The 7 is no string and is skipped.
  EXPECT_EQ(rows_of(db, "SELECT id, tenant_id, code, name, active, payload_json FROM payment_methods ORDER BY id"),
            (std::vector<std::string>{R"(CASH|t1|CASH|CASH|1|{"code":"CASH"})", R"(PIX|t1|PIX|PIX|1|{"code":"PIX"})"}));

  // The customer's "doc" stays in the payload alone; the document_hash column is left NULL and the
  // group list is an empty JSON array.
  EXPECT_EQ(rows_of(db, "SELECT id, tenant_id, document_hash, name, customer_group_ids_json, payload_json"
                        " FROM essential_customers"),
            std::vector<std::string>{R"(c1|t1|NULL|Ana|[]|{"doc":"1","id":"c1","name":"Ana"})"});

  // A user who is also an approver keeps the user's email and name and takes
  // the approver's hash, permission, payload and time.
  EXPECT_EQ(rows_of(db, "SELECT id, tenant_id, email, name, offline_credential_hash, permissions_json, payload_json"
                        " FROM authorized_users ORDER BY id"),
            (std::vector<std::string>{
                R"(m9|t1||Gerente||["sale.discount"]|{"id":"m9","name":"Gerente"})",
                R"(u1|t1|a@x|Ana|h1|["sale.discount"]|{"id":"u1","name":"Outro nome","pinHash":"h1"})",
                R"(u2|t1|b@x|Bia|NULL|[]|{"email":"b@x","id":"u2","name":"Bia"})",
            }));

  // The key is warehouse, product and variant joined by colons, with "base" when there is no
  // variantId; an empty variantId leaves the end empty, so "w1:p1:" and "w1:p1:base" are different
  // rows. The business unit is the root's 77, not the item's own. A version counts just as an
  // integer: 4 is kept, while "4" and a missing one give 1. A missing available gives 0.
  EXPECT_EQ(rows_of(db, "SELECT balance_key, tenant_id, business_unit_id, warehouse_id, product_id, variant_id,"
                        " available, source_version FROM reference_inventory ORDER BY balance_key"),
            (std::vector<std::string>{"w1:p1:|t1|77|w1|p1||0|1", "w1:p1:base|t1|77|w1|p1|NULL|12.5|4",
                                      "w1:p2:v9|t1|77|w1|p2|v9|3.000|1"}));
}

TEST(SyncSnapshot, RootValuesAndTheirDefaults) {
  struct Case {
    std::string json;
    std::string expected;  // schema_version|generated_at, and the tenant of the one customer
  };
  // An integer version is taken as it is, even -2, but 3.0 and "3" fall back to 1. A time or
  // tenant that is no string becomes empty text. The one empty customer is there to give a row
  // that carries the tenant.
  const Case cases[] = {
      {R"({"schemaVersion":3,"generatedAt":"g","tenantId":"t","customers":[{}]})", "3|g|t"},
      {R"({"schemaVersion":-2,"customers":[{}]})", "-2||"},
      {R"({"schemaVersion":3.0,"customers":[{}]})", "1||"},
      {R"({"schemaVersion":"3","customers":[{}]})", "1||"},
      {R"({"generatedAt":5,"tenantId":6,"customers":[{}]})", "1||"},
      {R"({"customers":[{}]})", "1||"},
  };
  for (const Case& c : cases) {
    StartedDatabase started;
    ASSERT_TRUE(store_sync_snapshot(started.state(), "t", c.json)) << c.json;
    Connection& db = started.connection();
    // A NULL in any of the three columns would make the joined text NULL, so expecting "1||" also
    // proves that the defaults are empty strings and not NULL.
    const auto row = rows_of(db, "SELECT s.schema_version || '|' || s.generated_at || '|' || c.tenant_id"
                                 " FROM sync_snapshot s, essential_customers c");
    EXPECT_EQ(row, std::vector<std::string>{c.expected}) << c.json;
  }
}

TEST(SyncSnapshot, NonObjectRootIsStoredAndEmptiesTheTables) {
  StartedDatabase started;
  // The tables are filled first; otherwise the zero counts below would hold even if the save left
  // old rows in place.
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t", kFullSnapshot));
  // The text " 5 " must come back with its spaces, which shows that the snapshot is stored as
  // received and not written again from the parsed value.
  for (const char* root : {"[]", "\"texto\"", " 5 "}) {
    ASSERT_TRUE(store_sync_snapshot(started.state(), "t2", root)) << root;
    Connection& db = started.connection();
    EXPECT_EQ(read_sync_snapshot(started.state()).value(), root);
    EXPECT_EQ(rows_of(db, "SELECT schema_version || '|' || generated_at || '|' || terminal_id FROM sync_snapshot"),
              std::vector<std::string>{"1||t2"});
    for (const char* table : kLookupTables) EXPECT_EQ(count_of(db, table), 0) << table << " after " << root;
  }
}

// An element of the wrong type does not refuse the save or get skipped: it gives a row in which
// each field takes its default and the payload is the element itself.
TEST(SyncSnapshot, ElementsThatAreNoObjectsTakeTheDefaults) {
  StartedDatabase started;
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t", R"({"products":["bare"],"customers":[1],"inventory":[null]})"));
  Connection& db = started.connection();
  EXPECT_EQ(rows_of(db, "SELECT id || '|' || sku || '|' || name || '|' || product_type || '|' || unit_id || '|' ||"
                        " payload_json FROM synced_products"),
            std::vector<std::string>{"|||||\"bare\""});
  EXPECT_EQ(rows_of(db, "SELECT payload_json FROM essential_customers"), std::vector<std::string>{"1"});
  // Warehouse and product are empty and there is no variant, so the key is two colons and "base".
  // The payload is the JSON word null as text, not an SQL NULL, which would have made the whole
  // line NULL.
  EXPECT_EQ(rows_of(db, "SELECT balance_key || '|' || available || '|' || payload_json FROM reference_inventory"),
            std::vector<std::string>{"::base|0|null"});
}

TEST(SyncSnapshot, OfflinePriceText) {
  struct Case {
    const char* price;
    const char* stored;  // nullptr: no price row
  };
  // A string or a number gives a price; null, true and an array give none. Strings keep trailing
  // zeros and numbers lose them: "12.50" stays, 10.0 becomes "10" and 1e2 becomes "100".
  const Case cases[] = {{"12.5", "12.5"}, {"\"12.50\"", "12.50"}, {"10.0", "10"}, {"0", "0"},
                        {"1e2", "100"},   {"null", nullptr},     {"true", nullptr}, {"[1]", nullptr}};
  for (const Case& c : cases) {
    StartedDatabase started;
    // The price is put into the JSON unquoted, so a case that means a string has to bring its own
    // quotes.
    const std::string json = std::string(R"({"products":[{"id":"p","offlinePrice":)") + c.price + "}]}";
    ASSERT_TRUE(store_sync_snapshot(started.state(), "t", json)) << json;
    const auto prices = rows_of(started.connection(), "SELECT price FROM synced_prices");
    // A price that can't be read costs just the price row: the save itself has succeeded by now.
    EXPECT_EQ(prices, c.stored ? std::vector<std::string>{c.stored} : std::vector<std::string>{}) << c.price;
  }
}

TEST(SyncSnapshot, PaymentMethodPayloadIsValidJsonWhateverTheCode) {
  StartedDatabase started;
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t",
                                  R"({"policy":{"allowedPaymentMethods":["A\"B","C\\D"]}})"));
  Connection& db = started.connection();
  // The JSON escapes are decoded on reading, so the codes are A"B and C\D, and they must be
  // escaped again in the payload. Reading the code back with ->> shows that it is the same text
  // and not merely valid JSON.
  EXPECT_EQ(rows_of(db, "SELECT code || ' ' || payload_json || ' ' || json_valid(payload_json) ||"
                        " ' ' || (payload_json ->> '$.code') FROM payment_methods ORDER BY code"),
            (std::vector<std::string>{R"(A"B {"code":"A\"B"} 1 A"B)", R"(C\D {"code":"C\\D"} 1 C\D)"}));
}

TEST(SyncSnapshot, PaymentMethodsNeedTheListUnderPolicy) {
  // In turn: no policy, a policy without the list, a policy that is an array, a list that is a
  // string, and a list at the root instead of under the policy. Each is a valid snapshot that
  // gives no payment methods, not an error.
  for (const char* json : {R"({})", R"({"policy":{}})", R"({"policy":[]})", R"({"policy":{"allowedPaymentMethods":"CASH"}})",
                           R"({"allowedPaymentMethods":["CASH"]})"}) {
    StartedDatabase started;
    ASSERT_TRUE(store_sync_snapshot(started.state(), "t", json)) << json;
    EXPECT_EQ(count_of(started.connection(), "payment_methods"), 0) << json;
  }
}

TEST(SyncSnapshot, DuplicatesRollBackAndThePreviousSnapshotSurvives) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Missing values collide too: products without a sku all have the empty one, so two of them
  // under one tenant are refused. In the last case the variantId 5 is no string and counts as
  // missing, so both keys are "w:p:base". The messages name the live tables, although a save
  // writes its rows to staged ones first.
  const Case cases[] = {
      {R"({"products":[{"id":"p","sku":"a"},{"id":"p","sku":"b"}]})", "UNIQUE constraint failed: synced_products.id"},
      {R"({"products":[{"id":"p1","sku":"a"},{"id":"p2","sku":"a"}]})",
       "UNIQUE constraint failed: synced_products.tenant_id, synced_products.sku"},
      {R"({"products":[{"id":"p1"},{"id":"p2"}]})",
       "UNIQUE constraint failed: synced_products.tenant_id, synced_products.sku"},
      {R"({"products":["x","y"]})", "UNIQUE constraint failed: synced_products.tenant_id, synced_products.sku"},
      {R"({"policy":{"allowedPaymentMethods":["PIX","PIX"]}})", "UNIQUE constraint failed: payment_methods.id"},
      {R"({"customers":[{"id":"c"},{"id":"c"}]})", "UNIQUE constraint failed: essential_customers.id"},
      {R"({"users":[{"id":"u"},{"id":"u"}]})", "UNIQUE constraint failed: authorized_users.id"},
      {R"({"inventory":[{"warehouseId":"w","productId":"p"},{"warehouseId":"w","productId":"p","variantId":5}]})",
       "UNIQUE constraint failed: reference_inventory.balance_key"},
  };
  StartedDatabase started;
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t", kFullSnapshot));
  Connection& db = started.connection();
  std::vector<std::vector<std::string>> before;
  // Whole rows are kept, not counts, so a refused save that changed even one column would show.
  for (const char* table : kLookupTables) before.push_back(rows_of(db, std::string("SELECT * FROM ") + table));
  for (const Case& c : cases) {
    // The terminal differs from the stored one, so the check on terminal_id below would reveal a
    // snapshot row written before the refusal.
    auto saved = store_sync_snapshot(started.state(), "other", c.json);
    ASSERT_FALSE(saved) << c.json;
    EXPECT_EQ(saved.error(), c.error) << c.json;
    EXPECT_EQ(read_sync_snapshot(started.state()).value(), kFullSnapshot);
    EXPECT_EQ(rows_of(db, "SELECT terminal_id FROM sync_snapshot"), std::vector<std::string>{"t"});
    // The saved contents were added in the order of kLookupTables, so this index runs alongside
    // the loop and starts again for each case.
    std::size_t i = 0;
    for (const char* table : kLookupTables) {
      EXPECT_EQ(rows_of(db, std::string("SELECT * FROM ") + table), before[i++]) << table << " after " << c.json;
    }
  }
}

TEST(SyncSnapshot, ACodeGivenManyTimesKeepsItsLastEntry) {
  StartedDatabase started;
  // Code 7 appears twice in p1 and then under a variant of p2; code 8 appears in p1 and then in
  // p3. The last entry in document order wins, within one product as well as across products, and
  // takes the whole row with it: nothing of the "CX" unit from p1 remains.
  const std::string snapshot = R"({"tenantId":"t","products":[
    {"id":"p1","sku":"a","baseUnitId":"UN","barcodes":[{"code":"7"},{"code":"8"},{"code":"7","unitId":"CX"}]},
    {"id":"p2","sku":"b","baseUnitId":"UN","variants":[{"id":"v","barcodes":[{"code":"7"}]}]},
    {"id":"p3","sku":"c","baseUnitId":"KG","barcodes":[{"code":"8","variantId":"x"}]}]})";
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t", snapshot));
  // A second save of the same text gives the same rows.
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t", snapshot));
  EXPECT_EQ(rows_of(started.connection(), "SELECT code, product_id, variant_id, unit_id, payload_json"
                                          " FROM synced_barcodes ORDER BY code"),
            (std::vector<std::string>{R"(7|p2|v|UN|{"code":"7"})", R"(8|p3|x|KG|{"code":"8","variantId":"x"})"}));
}

// A save changes two settings of the connection for its own run; afterwards
// they are what they were, whether the save was stored or refused.
TEST(SyncSnapshot, TheConnectionsSettingsComeBackAfterEverySave) {
  StartedDatabase started;
  Connection& db = started.connection();
  auto settings = [&] {
    return rows_of(db, "SELECT * FROM pragma_foreign_keys, pragma_cache_size");
  };
  const std::vector<std::string> before = settings();
  ASSERT_EQ(before.size(), 1u);
  // Foreign keys must be on to begin with, or a save that left them off would go unnoticed.
  EXPECT_EQ(before.front().substr(0, 2), "1|");
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t", kFullSnapshot));
  EXPECT_EQ(settings(), before);
  // The refused save leaves by another path than the stored one, so the settings have to be
  // restored there as well.
  ASSERT_FALSE(store_sync_snapshot(started.state(), "t", R"({"products":[{"id":"p"},{"id":"p"}]})"));
  EXPECT_EQ(settings(), before);
  // With foreign keys on again, a price row for a product that is not there is refused.
  EXPECT_FALSE(db.execute_batch("INSERT INTO synced_prices(price_key, tenant_id, price_table_id, product_id, unit_id,"
                                " minimum_quantity, price, payload_json, synced_at)"
                                " VALUES ('k', 't', 'x', 'missing', 'UN', '1', '1', '{}', 'now')"));
}

TEST(SyncSnapshot, TextThatIsNotOneJsonValueIsRefusedBeforeWriting) {
  StartedDatabase started;
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t", "{}"));
  // The two nested arrays sit on either side of the depth limit: 127 levels are accepted and 128
  // are refused.
  std::string nested_127(127, '[');
  nested_127 += std::string(127, ']');
  std::string nested_128(128, '[');
  nested_128 += std::string(128, ']');
  // An unfinished value, trailing text, two values, no value at all, and one nested too deep. The
  // "{}" stored before must still be there after each of them.
  for (const std::string& text : {std::string("{"), std::string("{} x"), std::string("[] []"), std::string(""), nested_128}) {
    auto saved = store_sync_snapshot(started.state(), "t", text);
    EXPECT_FALSE(saved) << text;
    EXPECT_EQ(read_sync_snapshot(started.state()).value(), "{}") << text;
  }
  // White space around the one value is allowed, on both sides and of all four kinds that JSON
  // knows.
  EXPECT_TRUE(store_sync_snapshot(started.state(), "t", " \t\r\n{} \n"));
  EXPECT_TRUE(store_sync_snapshot(started.state(), "t", nested_127));
}

// The root page is not among the columns, so tables may move to other pages without counting as a
// change. With tbl_name included, an index left attached to another table would show.
std::vector<std::string> schema_of(Connection& db) {
  return rows_of(db, "SELECT type, name, tbl_name, ifnull(sql, 'NULL') FROM sqlite_master ORDER BY type, name");
}

// A save writes staged tables and swaps them in; what is left afterwards is
// the schema of before, and each table's pages fit its definition.
TEST(SyncSnapshot, TheSchemaAfterASaveIsTheSchemaBefore) {
  StartedDatabase started;
  Connection& db = started.connection();
  const std::vector<std::string> before = schema_of(db);
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t", kFullSnapshot));
  // The first save replaces an empty store and the second a full one, and both must leave the
  // schema alone.
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t", kFullSnapshot));
  EXPECT_EQ(schema_of(db), before);
  ASSERT_FALSE(store_sync_snapshot(started.state(), "t", R"({"products":[{"id":"p"},{"id":"p"}]})"));
  EXPECT_EQ(schema_of(db), before);
  // This goes through the tables and their indexes and reports entries that are missing or don't
  // match; a database in order gives the single row "ok".
  EXPECT_EQ(rows_of(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  // SQLite does not check existing rows when foreign keys are switched on, so rows written while
  // they were off need this separate check. It gives one row per violation, and so none here.
  EXPECT_EQ(rows_of(db, "PRAGMA foreign_key_check"), std::vector<std::string>{});

  // The indexes hold the new rows: a look-up through each finds them, and the
  // unique ones refuse a repeat.
  EXPECT_EQ(rows_of(db, "SELECT id FROM synced_products INDEXED BY synced_products_tenant_sku_key"
                        " WHERE tenant_id = 't1' AND sku = 'S2'"),
            std::vector<std::string>{"p2"});
  EXPECT_EQ(rows_of(db, "SELECT name FROM synced_products WHERE id = 'p1'"), std::vector<std::string>{"Café"});
  EXPECT_EQ(rows_of(db, "SELECT product_id FROM synced_barcodes WHERE code = 'v-1'"), std::vector<std::string>{"p1"});
  // The id p9 is new, so the one thing that can clash is the tenant and sku pair, which p1 already
  // holds.
  auto repeat = db.execute("INSERT INTO synced_products(id, tenant_id, sku, name, product_type, unit_id,"
                           " payload_json, synced_at) VALUES ('p9', 't1', 'S1', '', '', '', '{}', '')");
  ASSERT_FALSE(repeat);
  EXPECT_EQ(repeat.error().text, "UNIQUE constraint failed: synced_products.tenant_id, synced_products.sku");
  // Deleting a product still takes its barcodes and prices with it.
  ASSERT_TRUE(db.execute("DELETE FROM synced_products WHERE id = 'p1'"));
  // Before the deletion p1 had the codes 42, v-1 and v-2. Their removal shows that the foreign
  // keys of the swapped-in tables still refer to the live products table.
  EXPECT_EQ(rows_of(db, "SELECT count(*) FROM synced_barcodes WHERE product_id = 'p1'"), std::vector<std::string>{"0"});
  EXPECT_EQ(rows_of(db, "SELECT count(*) FROM synced_prices WHERE product_id = 'p1'"), std::vector<std::string>{"0"});
}

// Staged tables with rows in them, as a save that stopped half-way leaves them.
void leave_staged_tables(Connection& db) {
  ASSERT_TRUE(create_staged_tables(db));
  // The rows carry values found in no test snapshot, so any that reached the live tables would be
  // seen in the text or the counts.
  ASSERT_TRUE(db.execute_batch(
      "INSERT INTO staged_synced_products(id, tenant_id, sku, name, product_type, unit_id, payload_json, synced_at)"
      " VALUES ('meio', 't', 's', 'Pela metade', '', '', '{}', '');"
      "INSERT INTO staged_sync_snapshot(singleton, schema_version, terminal_id, payload_json, generated_at)"
      " VALUES (1, 1, 'x', '{\"pela\":\"metade\"}', '');"));
}

TEST(SyncSnapshot, StagedTablesLeftByAStoppedSaveAreDroppedByTheNextSaveAndAtStart) {
  StartedDatabase started;
  Connection& db = started.connection();
  const std::vector<std::string> before = schema_of(db);
  leave_staged_tables(db);
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t", kFullSnapshot));
  EXPECT_EQ(schema_of(db), before);
  EXPECT_EQ(read_sync_snapshot(started.state()).value(), kFullSnapshot);
  // Two products are those of the snapshot; a third would be the half-written one taken along by
  // the swap.
  EXPECT_EQ(count_of(db, "synced_products"), 2);

  leave_staged_tables(db);
  // Here no save follows: applying the schema alone must remove the staged tables and leave the
  // live snapshot as it is.
  ASSERT_TRUE(apply_schema(db));
  EXPECT_EQ(schema_of(db), before);
  EXPECT_EQ(read_sync_snapshot(started.state()).value(), kFullSnapshot);
}

// A snapshot of `products` products, each with a barcode and a price.
std::string many_products(int products, const std::string& name) {
  // The same name goes into the one user and all the products, so a reader can tell from any of
  // these tables which snapshot its rows belong to. Ids, skus and codes are numbered from 0 and
  // don't repeat: two products give p0 and p1, s0 and s1, c0 and c1.
  std::string json = R"({"tenantId":"t","users":[{"id":"u","name":")" + name + R"("}],"products":[)";
  for (int i = 0; i < products; ++i) {
    const std::string id = std::to_string(i);
    if (i > 0) json += ",";
    json += R"({"id":"p)" + id + R"(","sku":"s)" + id + R"(","name":")" + name + R"(","offlinePrice":"1.00",)" +
            R"("barcodes":[{"code":"c)" + id + R"("}]})";
  }
  return json + "]}";
}

// While a large save runs, others take the store between its steps, and
// what they read is the snapshot of before, whole, until the new one is whole.
TEST(SyncSnapshot, OthersUseTheStoreWhileALargeSaveRunsAndSeeOneWholeSnapshot) {
  StartedDatabase started;
  const std::string old_snapshot = many_products(10, "antigo");
  // The new snapshot is large so that its save takes many steps, which gives the loop below a
  // chance to get in between them.
  const std::string new_snapshot = many_products(12'000, "novo");
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t", old_snapshot));

  std::atomic<bool> saved{false};
  // The thread uses the store, the texts and the flag by reference. It is declared after them, so
  // if an ASSERT leaves the test early its destructor joins it before they are gone.
  std::jthread save([&] {
    auto done = store_sync_snapshot(started.state(), "t", new_snapshot);
    EXPECT_TRUE(done) << done.error();
    saved = true;
  });
  int turns_during_save = 0;
  bool new_seen = false;
  while (!saved) {
    {
      // The lock is held for all the reads of one turn, so text, names and counts belong to the
      // same moment. It must be let go before give_way, or the save could not go on.
      auto guard = started.state().lock();
      ASSERT_TRUE(guard);
      Connection& db = guard->connection();
      // The lock is already held here, so the read works on the connection; read_sync_snapshot
      // would go through the store's lock itself.
      const std::string text = load_sync_snapshot(db).value().value();
      const std::vector<std::string> names = rows_of(db, "SELECT DISTINCT name FROM synced_products");
      const std::vector<std::string> user = rows_of(db, "SELECT name FROM authorized_users");
      if (text == old_snapshot) {
        // The change goes one way: once a turn has seen the new text, no later turn may find the
        // old one.
        ASSERT_FALSE(new_seen) << "the old snapshot came back";
        EXPECT_EQ(names, std::vector<std::string>{"antigo"});
        EXPECT_EQ(user, std::vector<std::string>{"antigo"});
        EXPECT_EQ(count_of(db, "synced_products"), 10);
        // Old text together with staged tables means that the save has begun and has not yet
        // swapped, so these are the turns that really fell inside it.
        if (staged_tables_exist(db).value()) ++turns_during_save;
      } else {
        // Any text that is not the old one must be the new one in full; a mix of parts from both
        // would fail here.
        ASSERT_EQ(text, new_snapshot);
        new_seen = true;
        EXPECT_EQ(names, std::vector<std::string>{"novo"});
        EXPECT_EQ(user, std::vector<std::string>{"novo"});
        EXPECT_EQ(count_of(db, "synced_products"), 12'000);
      }
    }
    // A command does not lock again the moment it lets go: without this the
    // loop kept the mutex from the save for most of its turns.
    started.state().give_way(std::chrono::milliseconds(200));
  }
  save.join();
  // Without a turn inside the save, the checks in the loop would have proved nothing about reading
  // while it runs.
  EXPECT_GT(turns_during_save, 0);
  EXPECT_EQ(count_of(started.connection(), "synced_barcodes"), 12'000);
  EXPECT_FALSE(staged_tables_exist(started.connection()).value());
}

// A save is done once the new snapshot is in place: the replaced rows wait in
// the staged tables, nothing reads them, and the next save waits until they
// are cleared (else its own staged rows could be deleted with them).
TEST(SyncSnapshot, TheReplacedRowsWaitUntilClearedAndTheNextSaveWaitsForThem) {
  StartedDatabase started;
  const std::string old_snapshot = many_products(3'000, "antigo");
  const std::string new_snapshot = many_products(2'000, "novo");
  const std::string third_snapshot = many_products(1'000, "terceiro");
  ASSERT_TRUE(store_sync_snapshot(started.state(), "t", old_snapshot));

  // The result stands for the clean-up still to be done: the new snapshot is live, and the
  // replaced rows stay until clear() is called on it.
  auto replaced = replace_sync_snapshot(started.state(), "t", new_snapshot);
  ASSERT_TRUE(replaced) << replaced.error();
  {
    auto guard = started.state().lock();
    ASSERT_TRUE(guard);
    Connection& db = guard->connection();
    EXPECT_EQ(load_sync_snapshot(db).value().value(), new_snapshot);
    EXPECT_EQ(rows_of(db, "SELECT DISTINCT name FROM synced_products"), std::vector<std::string>{"novo"});
    EXPECT_EQ(count_of(db, "synced_products"), 2'000);
    // The 3,000 rows are those of the old snapshot: after the swap the staged tables hold what was
    // live before.
    EXPECT_EQ(count_of(db, "staged_synced_products"), 3'000);
  }

  // The flag is set just before the call, so the main thread goes on once the other one is running
  // and about to save.
  std::atomic<bool> next_began{false};
  std::jthread next([&] {
    next_began = true;
    auto done = store_sync_snapshot(started.state(), "t", third_snapshot);
    EXPECT_TRUE(done) << done.error();
  });
  while (!next_began) std::this_thread::yield();
  {
    // A save that went ahead would begin by dropping the staged tables it finds, so the 3,000
    // replaced rows still being there shows that it has not.
    auto guard = started.state().lock();
    ASSERT_TRUE(guard);
    EXPECT_EQ(count_of(guard->connection(), "staged_synced_products"), 3'000) << "the next save did not wait";
  }
  ASSERT_TRUE(replaced->clear());
  // The connection is used below without the lock, so the other save must have ended first.
  next.join();

  Connection& db = started.connection();
  EXPECT_EQ(read_sync_snapshot(started.state()).value().value(), third_snapshot);
  EXPECT_EQ(rows_of(db, "SELECT DISTINCT name FROM synced_products"), std::vector<std::string>{"terceiro"});
  EXPECT_EQ(count_of(db, "synced_products"), 1'000);
  // The third snapshot has the fewest products, so rows left over from either of the earlier two
  // would raise the counts above 1,000.
  EXPECT_EQ(count_of(db, "synced_barcodes"), 1'000);
  EXPECT_FALSE(staged_tables_exist(db).value());
}

// Two saves at once take turns: each writes its staged tables alone, so the
// one that ends last is the snapshot, whole.
TEST(SyncSnapshot, TwoSavesAtOnceTakeTurns) {
  StartedDatabase started;
  // The two differ in both name and size, so whichever ends last can be told from the text and
  // then checked against the names and the counts.
  const std::string first = many_products(3'000, "primeiro");
  const std::string second = many_products(2'500, "segundo");
  // Neither thread is held back for the other, so the order is open and the test has to accept
  // either result.
  std::jthread one([&] { EXPECT_TRUE(store_sync_snapshot(started.state(), "t", first)); });
  std::jthread two([&] { EXPECT_TRUE(store_sync_snapshot(started.state(), "t", second)); });
  one.join();
  two.join();
  Connection& db = started.connection();
  const std::string text = read_sync_snapshot(started.state()).value().value();
  // The text must equal one of the two completely; the checks below then hold the tables to that
  // same snapshot.
  ASSERT_TRUE(text == first || text == second);
  const std::string name = text == first ? "primeiro" : "segundo";
  EXPECT_EQ(rows_of(db, "SELECT DISTINCT name FROM synced_products"), std::vector<std::string>{name});
  EXPECT_EQ(count_of(db, "synced_products"), text == first ? 3'000 : 2'500);
  EXPECT_EQ(count_of(db, "synced_barcodes"), text == first ? 3'000 : 2'500);
  EXPECT_FALSE(staged_tables_exist(db).value());
}

TEST(SyncSnapshot, PoisonedLock) {
  StartedDatabase started;
  // The guard is a temporary and is released at the end of this statement, but the mark stays with
  // the store, so later attempts to lock it fail.
  started.state().lock()->poison();
  // A save and a read both hand back the lock's error as their result, with the same text, instead
  // of waiting or going on with the data.
  EXPECT_EQ(store_sync_snapshot(started.state(), "t", "{}").error(), "poisoned lock: another task failed inside");
  EXPECT_EQ(read_sync_snapshot(started.state()).error(), "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace pdv::database
