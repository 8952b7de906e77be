#pragma once
// The physical limit of saving a snapshot: parse the text once, then write
// the same rows as the snapshot store (snapshot row, the text's parts, the
// seven lookup tables emptied and filled again) through statements prepared once, in one
// transaction, on the plain SQLite interface.

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace pdv::bench {

void save_snapshot_by_hand(sqlite3* db, std::string_view terminal_id, const std::string& payload_json);

}  // namespace pdv::bench
