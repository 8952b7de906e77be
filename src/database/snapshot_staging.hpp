#pragma once
// The staged tables of a snapshot save. A save writes the new snapshot into a
// copy of each of its tables ("staged_" before the name) in many short
// transactions, and then puts the copies in place of the live tables in one
// short transaction that only swaps where each pair's pages begin. Nothing
// reads the staged tables, so no command sees a snapshot half written; after
// the swap they hold the previous snapshot until it is deleted.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "database/connection.hpp"

namespace pdv::database {

// The tables a save replaces whole; a table that points at another comes
// before it, so they can be emptied and dropped in this order.
inline constexpr std::array<std::string_view, 9> kSnapshotTables = {
    "sync_snapshot",   "sync_snapshot_parts", "synced_prices",    "synced_barcodes",    "synced_products",
    "payment_methods", "essential_customers", "authorized_users", "reference_inventory"};

inline constexpr std::string_view kStagedPrefix = "staged_";

// The table of the snapshot's text in parts (database/snapshot_text.hpp).
inline constexpr std::string_view kSnapshotPartsTable = "sync_snapshot_parts";

// True while any staged table exists.
std::expected<bool, std::string> staged_tables_exist(Connection& connection);

// Creates the staged tables, each with the live table's own definition (its
// columns, constraints and indexes, the names aside), all in one statement
// batch; the caller holds a transaction.
std::expected<void, std::string> create_staged_tables(Connection& connection);

// Deletes at most `rows` rows of the first staged table in their order that
// still holds any, and says how many it deleted: none when all are empty. A
// part of the snapshot's text counts as kRowsPerSnapshotPart rows, and at
// least one is deleted.
std::expected<std::int64_t, std::string> delete_staged_rows(Connection& connection, std::int64_t rows);

// Drops every staged table there is; rows and all.
std::expected<void, std::string> drop_staged_tables(Connection& connection);

// Puts each staged table in place of its live table and the live one under
// the staged name, in one transaction of its own, and has the connection read
// the schema again. Refused, with nothing changed, unless every live table
// and index has a staged twin of the same definition and the rest of what
// the swap relies on holds (the numbered list where it is written).
std::expected<void, std::string> swap_staged_tables(Connection& connection);

// A message about a staged table as it reads about the live one
// ("UNIQUE constraint failed: staged_synced_products.sku" names
// synced_products), so a refused save names the tables the page knows.
std::string with_live_table_names(std::string_view message);

}  // namespace pdv::database
