#pragma once
// The offline snapshot: the whole text the page received from the central
// server, kept in one row, and the seven lookup tables rebuilt from it. The
// text and the tables are replaced together or not at all; other commands
// keep running while a save writes (database/snapshot_staging.hpp).

#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "database/app_state.hpp"
#include "database/connection.hpp"

namespace pdv::database {

// Stores the text unchanged under the terminal id and rebuilds the lookup
// tables; a failure leaves the previous snapshot and its rows as they were.
std::expected<void, std::string> store_sync_snapshot(AppState& state, const std::string& terminal_id,
                                                     const std::string& payload_json);

// The stored text, or no value before the first save.
std::expected<std::optional<std::string>, std::string> read_sync_snapshot(AppState& state);
// The same, on a connection whose AppState lock the caller already holds.
std::expected<std::optional<std::string>, std::string> load_sync_snapshot(Connection& connection);

}  // namespace pdv::database
