#include "database/snapshot_staging.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "database/snapshot_text.hpp"
#include "text/error_flow.hpp"

namespace pdv::database {
namespace {

constexpr std::string_view kAutoindexPrefix = "sqlite_autoindex_";

std::string staged(std::string_view live) { return std::string(kStagedPrefix) + std::string(live); }

bool is_identifier_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The text with every bare identifier for which `rename` gives a new name
// replaced by it; quoted literals ('...') are copied as they are.
template <class Rename>
std::string rename_identifiers(std::string_view text, Rename rename) {
  std::string out;
  out.reserve(text.size() + 64);
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '\'') {
      std::size_t end = text.find('\'', at + 1);
      end = end == std::string_view::npos ? text.size() : end + 1;
      out.append(text.substr(at, end - at));
      at = end;
    } else if (is_identifier_byte(c)) {
      std::size_t end = at;
      while (end < text.size() && is_identifier_byte(text[end])) ++end;
      const std::string_view token = text.substr(at, end - at);
      if (std::optional<std::string> renamed = rename(token)) {
        out.append(*renamed);
      } else {
        out.append(token);
      }
      at = end;
    } else {
      out.push_back(c);
      ++at;
    }
  }
  return out;
}

// One table or index as sqlite_master holds it.
struct SchemaObject {
  std::string type;
  std::string name;
  std::int64_t rootpage = 0;
  std::optional<std::string> sql;  // none for the index SQLite makes for a key
};

// The objects that belong to the given tables, tables first.
std::expected<std::vector<SchemaObject>, std::string> objects_of(Connection& connection,
                                                                 const std::vector<std::string>& tables) {
  std::string sql = "SELECT type, name, rootpage, sql FROM sqlite_master WHERE type IN ('table', 'index') AND tbl_name IN (";
  for (std::size_t i = 0; i < tables.size(); ++i) sql += (i == 0 ? "?" : ", ?") + std::to_string(i + 1);
  sql += ") ORDER BY type <> 'table', name";
  PDV_TAKE(statement, connection.prepare(sql));
  for (std::size_t i = 0; i < tables.size(); ++i) PDV_CHECK(statement->bind(static_cast<int>(i + 1), tables[i]));
  std::vector<SchemaObject> objects;
  for (;;) {
    PDV_TAKE(has_row, statement->step());
    if (!*has_row) break;
    SchemaObject object;
    RowReader read(*statement);
    read(object.type)(object.name)(object.rootpage)(object.sql);
    PDV_CHECK(read.result());
    objects.push_back(std::move(object));
  }
  return objects;
}

std::vector<std::string> live_tables() { return {kSnapshotTables.begin(), kSnapshotTables.end()}; }

std::vector<std::string> staged_tables() {
  std::vector<std::string> names;
  for (std::string_view table : kSnapshotTables) names.push_back(staged(table));
  return names;
}

// The definition of a live object written for its staged twin: the names of
// the live tables and indexes, wherever they stand in it, become staged
// names, so a key, an index and a reference all stay among the staged tables.
std::string staged_definition(std::string_view sql, const std::vector<SchemaObject>& live) {
  return rename_identifiers(sql, [&](std::string_view token) -> std::optional<std::string> {
    for (const SchemaObject& object : live) {
      if (object.sql && object.name == token) return staged(token);
    }
    return std::nullopt;
  });
}

// The name of a live object's staged twin; the index SQLite makes for a key
// is named after its table.
std::string twin_name(const SchemaObject& live) {
  if (live.name.starts_with(kAutoindexPrefix)) {
    return std::string(kAutoindexPrefix) + staged(std::string_view(live.name).substr(kAutoindexPrefix.size()));
  }
  return staged(live.name);
}

const std::string kStagedTablesMismatchText = "the staged snapshot tables do not match the live ones";
const std::string kAutoVacuumText = "the snapshot tables cannot be swapped while auto_vacuum is on";
const std::string kSharedRootPageText = "the snapshot tables do not each have pages of their own";
const std::string kSchemaRowText = "a snapshot table is not named by exactly one row of sqlite_master";
const std::string kSchemaEditingLeftOnText = "schema editing is still on after the snapshot tables were swapped";

// Leaves schema editing off and has the connection read its schema again,
// whatever the swap's outcome: the schema it holds in memory still names the
// pages of before. end() does it and says whether it took; the destructor
// does it on any way out that skips end().
class SchemaEditing {
 public:
  static std::expected<SchemaEditing, std::string> begin(Connection& connection) {
    PDV_CHECK(connection.execute_batch("PRAGMA writable_schema = ON"));
    return SchemaEditing(connection);
  }
  SchemaEditing(SchemaEditing&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
  SchemaEditing(const SchemaEditing&) = delete;
  SchemaEditing& operator=(const SchemaEditing&) = delete;
  SchemaEditing& operator=(SchemaEditing&&) = delete;
  ~SchemaEditing() {
    if (connection_ != nullptr) (void)connection_->execute_batch("PRAGMA writable_schema = RESET");
  }

  std::expected<void, std::string> end() {
    Connection& connection = *std::exchange(connection_, nullptr);
    PDV_CHECK(connection.execute_batch("PRAGMA writable_schema = RESET"));
    PDV_TAKE(still_on, connection.query_value<std::int64_t>("PRAGMA writable_schema"));
    if (*still_on != 0) return std::unexpected(kSchemaEditingLeftOnText);
    return {};
  }

 private:
  explicit SchemaEditing(Connection& connection) : connection_(&connection) {}
  Connection* connection_;
};

// The body of the swap (swap_staged_tables), in its own transaction, with
// writable_schema on. The numbers are those of the invariants written there.
std::expected<void, std::string> swap_root_pages(Connection& connection) {
  PDV_TAKE(transaction, Transaction::begin(connection, "BEGIN IMMEDIATE"));  // (6)
  PDV_TAKE(auto_vacuum, connection.query_value<std::int64_t>("PRAGMA auto_vacuum"));
  if (*auto_vacuum != 0) return std::unexpected(kAutoVacuumText);  // (2)
  PDV_TAKE(live, objects_of(connection, live_tables()));
  PDV_TAKE(staged_objects, objects_of(connection, staged_tables()));
  if (live->size() != staged_objects->size()) return std::unexpected(kStagedTablesMismatchText);  // (3)
  std::map<std::string, const SchemaObject*> twins;
  for (const SchemaObject& object : *staged_objects) twins.emplace(object.name, &object);

  // Only the first pages are exchanged: the twins are alike in everything
  // that shapes their pages, which is checked here, so each page tree fits
  // the definition it is moved under.
  std::vector<std::pair<std::string, std::int64_t>> moves;
  for (const SchemaObject& object : *live) {
    auto twin = twins.find(twin_name(object));
    if (twin == twins.end() || twin->second->type != object.type) return std::unexpected(kStagedTablesMismatchText);
    const std::optional<std::string>& twin_sql = twin->second->sql;
    if (object.sql.has_value() != twin_sql.has_value() ||
        (object.sql && staged_definition(*object.sql, *live) != *twin_sql)) {
      return std::unexpected(kStagedTablesMismatchText);
    }
    moves.emplace_back(object.name, twin->second->rootpage);
    moves.emplace_back(twin->second->name, object.rootpage);
  }
  std::set<std::int64_t> root_pages;
  for (const auto& [name, rootpage] : moves) {
    if (rootpage <= 0 || !root_pages.insert(rootpage).second) return std::unexpected(kSharedRootPageText);  // (4)
  }
  PDV_TAKE(move, connection.prepare("UPDATE sqlite_master SET rootpage = ?2 WHERE name = ?1"));
  for (const auto& [name, rootpage] : moves) {
    move->reset();
    PDV_CHECK(move->bind_all(name, rootpage));
    PDV_CHECK(move->run());
    if (connection.changes() != 1) return std::unexpected(kSchemaRowText);  // (7)
  }
  // A new schema version, so every statement prepared before is prepared again (8).
  PDV_TAKE(version, connection.query_value<std::int64_t>("PRAGMA schema_version"));
  PDV_CHECK(connection.execute_batch("PRAGMA schema_version = " + std::to_string(*version + 1)));
  return transaction->commit();
}

}  // namespace

std::expected<bool, std::string> staged_tables_exist(Connection& connection) {
  PDV_TAKE(objects, objects_of(connection, staged_tables()));
  return !objects->empty();
}

std::expected<void, std::string> create_staged_tables(Connection& connection) {
  PDV_TAKE(live, objects_of(connection, live_tables()));
  std::string batch;
  for (const SchemaObject& object : *live) {
    if (!object.sql) continue;
    batch += staged_definition(*object.sql, *live);
    batch += ";\n";
  }
  PDV_CHECK(connection.execute_batch(batch));
  return {};
}

std::expected<std::int64_t, std::string> delete_staged_rows(Connection& connection, std::int64_t rows) {
  PDV_TAKE(existing, objects_of(connection, staged_tables()));
  for (std::string_view live : kSnapshotTables) {
    const std::string table = staged(live);
    const bool exists = std::any_of(existing->begin(), existing->end(), [&](const SchemaObject& object) {
      return object.type == "table" && object.name == table;
    });
    if (!exists) continue;
    // One table per call. Rows go from the end: a page emptied there is
    // freed without the cells of its neighbours being moved into it first.
    const std::int64_t weight = live == kSnapshotPartsTable ? kRowsPerSnapshotPart : 1;
    PDV_TAKE(deleted, connection.execute("DELETE FROM " + table + " WHERE rowid IN (SELECT rowid FROM " + table +
                                             " ORDER BY rowid DESC LIMIT ?1)",
                                         std::max<std::int64_t>(1, rows / weight)));
    if (*deleted > 0) return *deleted * weight;
  }
  return 0;
}

std::expected<void, std::string> drop_staged_tables(Connection& connection) {
  std::string batch;
  for (std::string_view live : kSnapshotTables) batch += "DROP TABLE IF EXISTS " + staged(live) + ";\n";
  PDV_CHECK(connection.execute_batch(batch));
  return {};
}

// The swap edits sqlite_master by hand, which SQLite documents as a way to
// corrupt a database when done wrong. It is safe while these hold; those
// marked "checked" are tested on every swap, and one that fails refuses the
// swap with the message named, the transaction rolled back and nothing
// changed.
//
// Before the edit:
//  1. The caller holds the AppState lock: no other statement of this
//     connection runs, or stands half-stepped, while its schema changes.
//  2. auto_vacuum is off (the default, never set here). With it on, the
//     pointer map records each root page and a swap would break it.
//     Checked: kAutoVacuumText.
//  3. Every live table and index of the snapshot tables has one staged twin
//     of the same type whose definition is the live one's with the staged
//     names (staged_definition): the same columns, key, rowid or WITHOUT
//     ROWID, and for an index the same columns, order and collations. So
//     each page tree fits the definition it is moved under. There is no
//     staged object without a live one. Checked: kStagedTablesMismatchText.
//  4. Each of those objects has a b-tree of its own: a root page above 0
//     that no other of them names. A page named twice would leave one tree
//     under two definitions after the swap. Checked: kSharedRootPageText.
//  5. Nothing else names a table's pages or its name: no AUTOINCREMENT in
//     these tables (sqlite_sequence) and no ANALYZE (sqlite_stat1/4), which
//     would keep their rows under the old name.
// During the edit:
//  6. writable_schema is on before the transaction begins, and the reads of
//     sqlite_master, every move of a root page and the new schema version
//     are all inside that one write transaction (BEGIN IMMEDIATE, refused
//     inside another): no other connection writes between what is read and
//     what is written, and a failure at any step undoes every move.
//  7. Each move changes exactly one row of sqlite_master, the one of the
//     table or index it names. Checked: kSchemaRowText.
//  8. The schema version rises inside the transaction, so every statement
//     prepared before, on this connection or another, prepares itself again
//     instead of walking the old root pages.
// After the edit, on every path:
//  9. Once the transaction has committed or rolled back, writable_schema is
//     switched off and this connection's parsed schema dropped ("PRAGMA
//     writable_schema = RESET") before anything else runs on it: the schema
//     it holds still names the pages of before. The swap ends the editing
//     whatever its outcome, and SchemaEditing on any way out that skips
//     that. The reset's outcome is checked and writable_schema read back;
//     a failure there is reported when the swap itself went through.
//     Checked: kSchemaEditingLeftOnText.
//
// What SQLite itself must go on doing for these to hold, as SQLite 3.42 (the
// SQLCipher 4.5.5 amalgamation) does. Before taking a new SQLite or
// SQLCipher, recheck, and rerun SyncSnapshot.*, SnapshotStaging.* and
// SnapshotCut.* (integrity_check after every swap and every cut):
// - UPDATE of sqlite_master is still allowed under writable_schema on this
//   connection (no SQLITE_DBCONFIG_DEFENSIVE set by default or by the build),
//   and "PRAGMA writable_schema = RESET" still drops the connection's parsed
//   schema so the next statement reads the new root pages (9).
// - Raising schema_version still makes every prepared statement prepare
//   itself again (8).
// - A b-tree's pages depend on nothing but its definition: rowid table or
//   WITHOUT ROWID, an index's columns, order and collations (3), with
//   auto_vacuum off (2).
// - The stored text of a definition is still the text that was given (minus
//   IF NOT EXISTS), and a key's own index is still named
//   sqlite_autoindex_<table>_<n>: the twin check compares them (3). If that
//   changes, the swap refuses with kStagedTablesMismatchText and the save
//   fails whole; it never swaps unlike trees.
std::expected<void, std::string> swap_staged_tables(Connection& connection) {
  PDV_TAKE(editing, SchemaEditing::begin(connection));
  auto swapped = swap_root_pages(connection);
  // The reset runs whatever the swap's outcome (9); a swap that failed is
  // reported with its own failure.
  auto ended = editing->end();
  if (!swapped) return swapped;
  return ended;
}

std::string with_live_table_names(std::string_view message) {
  return rename_identifiers(message, [](std::string_view token) -> std::optional<std::string> {
    if (!token.starts_with(kStagedPrefix)) return std::nullopt;
    const std::string_view live = token.substr(kStagedPrefix.size());
    if (std::find(kSnapshotTables.begin(), kSnapshotTables.end(), live) == kSnapshotTables.end()) return std::nullopt;
    return std::string(live);
  });
}

}  // namespace pdv::database
