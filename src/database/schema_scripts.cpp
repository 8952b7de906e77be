/*
 * Holds the SQL that creates and upgrades the local database, and hands it out as finished
 * scripts. The constants are templates: make_migrations fills in the server addresses from the
 * build settings and converts the line ends, and the two public functions build their result on
 * first use and keep it. The version 1 script must be harmless to repeat, because it runs on every
 * start. A migration runs only while its number is absent from schema_migrations, and it records
 * that number itself as its last change.
 */
#include "database/schema_scripts.hpp"

#include <vector>

#include "build_settings.hpp"

namespace pdv::database {
namespace {

// Puts a CR before each LF, so "a\nb" grows from three bytes to four. The input must have bare LF
// line ends: an existing CR LF would come out as CR CR LF.
std::string with_crlf(std::string_view text) {
  std::string out;
  // The extra sixteenth allows for one line end in every 16 characters; a text with shorter lines
  // only costs another allocation.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// `from` must not be empty, since an empty text is found at every position and the loop would not
// end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text. When a quote is doubled, "a'b" becomes "a''b" and
  // the scan goes on at b; resuming at the same position would find the new quotes again without
  // end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// SQL text literal of a build setting.
std::string sql_literal(std::string_view value) { return "'" + replace_all(std::string(value), "'", "''") + "'"; }

// The same address with and without its final slash.
std::string with_and_without_slash(std::string_view address) {
  // All final slashes are removed first, so "x/api", "x/api/" and "x/api//" give the same pair.
  std::string bare(address);
  while (!bare.empty() && bare.back() == '/') bare.pop_back();
  // The result is a list of two quoted literals, made to stand inside the parentheses of an IN.
  return sql_literal(bare) + ", " + sql_literal(bare + "/");
}

// Every statement can be repeated: tables and indexes are created only if missing, and the seed
// rows use INSERT OR IGNORE, so the random device and installation ids of the first start survive
// later ones. A column added to a CREATE TABLE here would therefore not reach an existing
// database; that takes a migration. The script opens no transaction, because SQLite cannot switch
// to WAL inside one and ignores a change of foreign_keys there. foreign_keys and busy_timeout
// (5000 ms) belong to the connection, not to the file, so they must be set again each time.
constexpr std::string_view kSchemaVersion1 = R"sql(PRAGMA journal_mode = WAL;
PRAGMA foreign_keys = ON;
PRAGMA busy_timeout = 5000;

CREATE TABLE IF NOT EXISTS schema_migrations (
  version INTEGER PRIMARY KEY,
  applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS device_identity (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  device_id TEXT NOT NULL UNIQUE,
  installation_id TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS terminal_configuration (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  api_base_url TEXT NOT NULL,
  company_id TEXT,
  company_name TEXT,
  business_unit_id TEXT,
  business_unit_name TEXT,
  terminal_id TEXT,
  terminal_name TEXT,
  touch_mode INTEGER NOT NULL DEFAULT 1,
  auto_fullscreen INTEGER NOT NULL DEFAULT 1,
  simulator_mode INTEGER NOT NULL DEFAULT 1,
  update_channel TEXT NOT NULL DEFAULT 'stable',
  configured_at TEXT,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS local_sessions (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  tenant_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  email TEXT NOT NULL,
  user_name TEXT NOT NULL,
  access_expires_at TEXT NOT NULL,
  last_online_at TEXT,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS synced_products (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  sku TEXT NOT NULL,
  name TEXT NOT NULL,
  product_type TEXT NOT NULL,
  unit_id TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  source_version INTEGER NOT NULL DEFAULT 1,
  synced_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS synced_products_tenant_sku_key ON synced_products(tenant_id, sku);

CREATE TABLE IF NOT EXISTS synced_barcodes (
  code TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  product_id TEXT NOT NULL REFERENCES synced_products(id) ON DELETE CASCADE,
  variant_id TEXT,
  unit_id TEXT,
  payload_json TEXT NOT NULL,
  synced_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS synced_prices (
  price_key TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  price_table_id TEXT NOT NULL,
  product_id TEXT NOT NULL REFERENCES synced_products(id) ON DELETE CASCADE,
  variant_id TEXT,
  unit_id TEXT NOT NULL,
  minimum_quantity TEXT NOT NULL,
  price TEXT NOT NULL,
  promotional_price TEXT,
  valid_from TEXT,
  valid_until TEXT,
  payload_json TEXT NOT NULL,
  synced_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS payment_methods (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  code TEXT NOT NULL,
  name TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1,
  payload_json TEXT NOT NULL,
  synced_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS essential_customers (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  document_hash TEXT,
  name TEXT NOT NULL,
  customer_group_ids_json TEXT NOT NULL DEFAULT '[]',
  payload_json TEXT NOT NULL,
  synced_at TEXT NOT NULL,
  deleted_at TEXT
);

CREATE TABLE IF NOT EXISTS authorized_users (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  email TEXT NOT NULL,
  name TEXT NOT NULL,
  offline_credential_hash TEXT,
  permissions_json TEXT NOT NULL DEFAULT '[]',
  valid_until TEXT,
  payload_json TEXT NOT NULL,
  synced_at TEXT NOT NULL,
  disabled_at TEXT
);

CREATE TABLE IF NOT EXISTS reference_inventory (
  balance_key TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  business_unit_id TEXT NOT NULL,
  warehouse_id TEXT NOT NULL,
  product_id TEXT NOT NULL,
  variant_id TEXT,
  available TEXT NOT NULL,
  source_version INTEGER NOT NULL,
  payload_json TEXT NOT NULL,
  synced_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS sync_events (
  id TEXT PRIMARY KEY,
  tenant_id TEXT,
  aggregate_type TEXT NOT NULL,
  aggregate_id TEXT NOT NULL,
  event_type TEXT NOT NULL,
  direction TEXT NOT NULL CHECK (direction IN ('OUTBOUND', 'INBOUND')),
  status TEXT NOT NULL CHECK (status IN ('PENDING', 'PROCESSING', 'SYNCED', 'FAILED', 'DEAD_LETTER')),
  payload_json TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  idempotency_key TEXT NOT NULL UNIQUE,
  occurred_at TEXT NOT NULL,
  next_attempt_at TEXT,
  synced_at TEXT,
  last_error TEXT,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX IF NOT EXISTS sync_events_pending_idx ON sync_events(status, direction, next_attempt_at, occurred_at);

CREATE TABLE IF NOT EXISTS local_sales (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  company_id TEXT NOT NULL,
  business_unit_id TEXT NOT NULL,
  terminal_id TEXT NOT NULL,
  operator_id TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'DRAFT',
  totals_json TEXT NOT NULL DEFAULT '{}',
  payload_json TEXT NOT NULL DEFAULT '{}',
  idempotency_key TEXT NOT NULL UNIQUE,
  opened_at TEXT NOT NULL,
  completed_at TEXT,
  synced_at TEXT,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS local_logs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  level TEXT NOT NULL,
  category TEXT NOT NULL,
  message TEXT NOT NULL,
  context_json TEXT,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX IF NOT EXISTS local_logs_created_at_idx ON local_logs(created_at DESC);

-- The offline snapshot's text in parts, part 1 first (database/snapshot_text.hpp).
-- Here rather than in a migration of its own: this script runs on every start,
-- so a database of a version before the parts gains the table at its next start.
CREATE TABLE IF NOT EXISTS sync_snapshot_parts (
  part INTEGER PRIMARY KEY,
  payload BLOB NOT NULL
);

INSERT OR IGNORE INTO schema_migrations(version) VALUES (1);

INSERT OR IGNORE INTO device_identity(singleton, device_id, installation_id)
VALUES (1, lower(hex(randomblob(16))), lower(hex(randomblob(16))));
)sql";

// Has no transaction of its own: each statement can be repeated and the version row comes last, so
// a run that stopped halfway is simply run again in full. The references need local_sales from
// version 1. Deleting a sale takes its items, discounts and sellers with it, but RESTRICT refuses
// the deletion while a payment refers to the sale, and likewise protects a cash session that has
// movements. The unique idempotency_key refuses a second row for the same payment or movement.
// Amounts and quantities are TEXT, so decimals are kept as written, without binary rounding.
constexpr std::string_view kMigration2 = R"sql(CREATE TABLE IF NOT EXISTS local_cash_sessions (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  company_id TEXT NOT NULL,
  business_unit_id TEXT NOT NULL,
  terminal_id TEXT NOT NULL,
  operator_id TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('OPEN', 'CLOSED')),
  opening_amount TEXT NOT NULL,
  expected_amount TEXT,
  counted_amount TEXT,
  difference_amount TEXT,
  payload_json TEXT NOT NULL,
  opened_at TEXT NOT NULL,
  closed_at TEXT,
  synced_at TEXT,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS local_cash_movements (
  id TEXT PRIMARY KEY,
  cash_session_id TEXT NOT NULL REFERENCES local_cash_sessions(id) ON DELETE RESTRICT,
  type TEXT NOT NULL,
  amount TEXT NOT NULL,
  reason TEXT,
  idempotency_key TEXT NOT NULL UNIQUE,
  payload_json TEXT NOT NULL,
  occurred_at TEXT NOT NULL,
  synced_at TEXT
);

CREATE TABLE IF NOT EXISTS local_sale_items (
  id TEXT PRIMARY KEY,
  sale_id TEXT NOT NULL REFERENCES local_sales(id) ON DELETE CASCADE,
  product_id TEXT NOT NULL,
  variant_id TEXT,
  unit_id TEXT NOT NULL,
  warehouse_id TEXT NOT NULL,
  sku TEXT NOT NULL,
  name TEXT NOT NULL,
  quantity TEXT NOT NULL,
  unit_price TEXT NOT NULL,
  discount_total TEXT NOT NULL,
  final_total TEXT NOT NULL,
  payload_json TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS local_sale_discounts (
  id TEXT PRIMARY KEY,
  sale_id TEXT NOT NULL REFERENCES local_sales(id) ON DELETE CASCADE,
  type TEXT NOT NULL,
  code TEXT NOT NULL,
  amount TEXT NOT NULL,
  payload_json TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS local_sale_payments (
  id TEXT PRIMARY KEY,
  sale_id TEXT NOT NULL REFERENCES local_sales(id) ON DELETE RESTRICT,
  method TEXT NOT NULL,
  amount TEXT NOT NULL,
  tendered_amount TEXT,
  change_amount TEXT NOT NULL DEFAULT '0',
  idempotency_key TEXT NOT NULL UNIQUE,
  payload_json TEXT NOT NULL,
  synced_at TEXT
);

CREATE TABLE IF NOT EXISTS local_sale_sellers (
  sale_id TEXT NOT NULL REFERENCES local_sales(id) ON DELETE CASCADE,
  seller_id TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  PRIMARY KEY (sale_id, seller_id)
);

CREATE INDEX IF NOT EXISTS local_sales_status_updated_idx ON local_sales(status, updated_at);
CREATE INDEX IF NOT EXISTS local_cash_sessions_status_idx ON local_cash_sessions(status, terminal_id);

INSERT OR IGNORE INTO schema_migrations(version) VALUES (2);
)sql";

// ADD COLUMN has no IF NOT EXISTS form, so a second run would fail on the first column; the
// transaction makes the columns and the version row appear together or not at all. BEGIN is
// refused inside another transaction, so the caller must not have one open. Events stored earlier
// get sequence 0, which the partial unique index leaves out: two events of one device may both
// have 0, but not both 7. The counter row in sync_sequence also starts at 0, a value outside that
// index.
constexpr std::string_view kMigration3 = R"sql(BEGIN IMMEDIATE;

ALTER TABLE sync_events ADD COLUMN company_id TEXT;
ALTER TABLE sync_events ADD COLUMN business_unit_id TEXT;
ALTER TABLE sync_events ADD COLUMN terminal_id TEXT;
ALTER TABLE sync_events ADD COLUMN user_id TEXT;
ALTER TABLE sync_events ADD COLUMN device_id TEXT;
ALTER TABLE sync_events ADD COLUMN sequence INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sync_events ADD COLUMN last_attempt_at TEXT;
ALTER TABLE sync_events ADD COLUMN conflict_code TEXT;
ALTER TABLE sync_events ADD COLUMN server_result_json TEXT;

CREATE UNIQUE INDEX IF NOT EXISTS sync_events_device_sequence_key
  ON sync_events(device_id, sequence) WHERE sequence > 0;
CREATE INDEX IF NOT EXISTS sync_events_delivery_idx
  ON sync_events(direction, status, next_attempt_at, sequence);

CREATE TABLE IF NOT EXISTS sync_sequence (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  last_sequence INTEGER NOT NULL DEFAULT 0
);
INSERT OR IGNORE INTO sync_sequence(singleton, last_sequence) VALUES (1, 0);

CREATE TABLE IF NOT EXISTS sync_snapshot (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  schema_version INTEGER NOT NULL,
  terminal_id TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  generated_at TEXT NOT NULL,
  saved_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS offline_aggregate_state (
  aggregate_type TEXT NOT NULL,
  aggregate_id TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (aggregate_type, aggregate_id)
);

INSERT OR IGNORE INTO schema_migrations(version) VALUES (3);

COMMIT;
)sql";

// Not valid SQL until make_migrations replaces @EARLIER@ with a quoted literal. It writes the
// earlier server address and not the current one; a database that still has a development address
// passes through both steps, since migration 8 then finds the earlier address and replaces it. The
// comparison is exact, so any other spelling of an address is left alone.
constexpr std::string_view kMigration4 = R"sql(BEGIN IMMEDIATE;

-- The development server's addresses move to the central server.
UPDATE terminal_configuration
SET api_base_url = @EARLIER@, updated_at = CURRENT_TIMESTAMP
WHERE api_base_url IN (
  'http://localhost:3001/api', 'http://localhost:3001/api/',
  'http://127.0.0.1:3001/api', 'http://127.0.0.1:3001/api/'
);

INSERT OR IGNORE INTO schema_migrations(version) VALUES (4);

COMMIT;
)sql";

// snapshot_json and previous_terminal_id may be null, so a reset can be archived without a
// snapshot or an earlier terminal, but the events and the configuration are required.
constexpr std::string_view kMigration5 = R"sql(BEGIN IMMEDIATE;

CREATE TABLE IF NOT EXISTS local_reset_archives (
  id TEXT PRIMARY KEY,
  device_id TEXT NOT NULL,
  previous_terminal_id TEXT,
  reason TEXT NOT NULL,
  pending_count INTEGER NOT NULL DEFAULT 0,
  failed_count INTEGER NOT NULL DEFAULT 0,
  dead_letter_count INTEGER NOT NULL DEFAULT 0,
  events_json TEXT NOT NULL,
  snapshot_json TEXT,
  configuration_json TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX IF NOT EXISTS local_reset_archives_created_at_idx ON local_reset_archives(created_at DESC);

INSERT OR IGNORE INTO schema_migrations(version) VALUES (5);

COMMIT;
)sql";

// Runs in one transaction like the others: its twelve columns are added one
// statement at a time, and a start interrupted halfway must not leave a file
// that fails on the first column already present at every later start.
constexpr std::string_view kMigration6 = R"sql(BEGIN IMMEDIATE;

ALTER TABLE terminal_configuration ADD COLUMN printer_mode TEXT NOT NULL DEFAULT 'SIMULATED';
ALTER TABLE terminal_configuration ADD COLUMN printer_name TEXT;
ALTER TABLE terminal_configuration ADD COLUMN printer_width INTEGER NOT NULL DEFAULT 80;
ALTER TABLE terminal_configuration ADD COLUMN auto_print_non_fiscal INTEGER NOT NULL DEFAULT 1;
ALTER TABLE terminal_configuration ADD COLUMN auto_print_fiscal INTEGER NOT NULL DEFAULT 1;
ALTER TABLE terminal_configuration ADD COLUMN print_copies INTEGER NOT NULL DEFAULT 1;
ALTER TABLE terminal_configuration ADD COLUMN open_drawer_on_cash INTEGER NOT NULL DEFAULT 1;
ALTER TABLE terminal_configuration ADD COLUMN tef_mode TEXT NOT NULL DEFAULT 'DISABLED';
ALTER TABLE terminal_configuration ADD COLUMN tef_endpoint TEXT;
ALTER TABLE terminal_configuration ADD COLUMN tef_merchant_id TEXT;
ALTER TABLE terminal_configuration ADD COLUMN tef_token TEXT;
ALTER TABLE terminal_configuration ADD COLUMN tef_timeout_seconds INTEGER NOT NULL DEFAULT 45;

CREATE TABLE IF NOT EXISTS local_security_counters (
  counter_key TEXT PRIMARY KEY,
  attempts INTEGER NOT NULL DEFAULT 0,
  blocked_until INTEGER,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

INSERT OR IGNORE INTO schema_migrations(version) VALUES (6);

COMMIT;
)sql";

// The index key is the constant 1, so all rows that meet the WHERE share one key and only one of
// them can exist. While attempt A is APPROVED, inserting B as PENDING fails; once A is COMPLETED,
// REJECTED or ABORTED, it leaves the index and B is accepted. Moving A from PENDING to APPROVED is
// no conflict, as it is the same row. The CHECK keeps out misspelt states, which would otherwise
// escape the index.
constexpr std::string_view kMigration7 = R"sql(BEGIN IMMEDIATE;

CREATE TABLE IF NOT EXISTS payer_attempts (
  id TEXT PRIMARY KEY,
  sale_id TEXT NOT NULL,
  status TEXT NOT NULL CHECK(status IN ('PENDING','APPROVED','REJECTED','ABORTED','COMPLETED')),
  payload_json TEXT NOT NULL
);

-- A resposta local da Payer é global ao caixa. Nunca sobrepor uma ordem não conciliada.
CREATE UNIQUE INDEX IF NOT EXISTS payer_one_unsettled
  ON payer_attempts((1)) WHERE status IN ('PENDING','APPROVED');

INSERT OR IGNORE INTO schema_migrations(version) VALUES (7);

COMMIT;
)sql";

// The version is recorded even when no row matches, so the move is tried once only: an earlier
// address entered after this migration has run stays as it is.
constexpr std::string_view kMigration8 = R"sql(BEGIN IMMEDIATE;

-- The central server moved to a new domain. Terminals that used the earlier
-- address move by themselves; an address configured by hand for another
-- server is preserved.
UPDATE terminal_configuration
SET api_base_url = @CURRENT@, updated_at = CURRENT_TIMESTAMP
WHERE api_base_url IN (@EARLIER_BOTH@);

INSERT OR IGNORE INTO schema_migrations(version) VALUES (8);

COMMIT;
)sql";

// Each number must equal the one its script inserts into schema_migrations, because
// apply_migration tests the first and the script writes the second. If they differed, the script
// would run again at the next start, and the ALTER TABLE statements of 3 or 6 would fail. A new
// migration goes at the end, since later scripts build on earlier ones.
std::vector<SchemaScript> make_migrations() {
  // These values already carry their quotes, so the placeholders in the scripts stand without any.
  const std::string earlier = sql_literal(build_settings::kEarlierApiBaseUrl);
  const std::string current = sql_literal(build_settings::kDefaultApiBaseUrl);
  const std::string earlier_both = with_and_without_slash(build_settings::kEarlierApiBaseUrl);
  return {
      {2, with_crlf(kMigration2)},
      {3, with_crlf(kMigration3)},
      {4, with_crlf(replace_all(std::string(kMigration4), "@EARLIER@", earlier))},
      {5, with_crlf(kMigration5)},
      {6, with_crlf(kMigration6)},
      {7, with_crlf(kMigration7)},
      {8, with_crlf(replace_all(replace_all(std::string(kMigration8), "@CURRENT@", current), "@EARLIER_BOTH@",
                                earlier_both))},
  };
}

}  // namespace

// The text is built on the first call, and the reference stays valid until the program's static
// objects are destroyed.
const std::string& schema_version_1_script() {
  static const std::string script = with_crlf(kSchemaVersion1);
  return script;
}

std::span<const SchemaScript> migration_scripts() {
  // The returned span is only a pointer and a count, so the vector must be static; with a local
  // one the span would dangle on return.
  static const std::vector<SchemaScript> scripts = make_migrations();
  return scripts;
}

}  // namespace pdv::database
