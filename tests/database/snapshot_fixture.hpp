#pragma once
// A snapshot saved whole before the test goes on: replaced, then the rows it
// replaced cleared, as the save command does once the page has its answer. A
// clear that fails is left to the next save, there as here, so the test
// sees only the save's own outcome.

#include <expected>
#include <string>

#include "database/sync_snapshot.hpp"
#include "text/error_flow.hpp"

namespace pdv::database::snapshot_testing {

inline std::expected<void, std::string> store_sync_snapshot(AppState& state, const std::string& terminal_id,
                                                            const std::string& payload_json) {
  PDV_TAKE(replaced, replace_sync_snapshot(state, terminal_id, payload_json));
  (void)replaced->clear();
  return {};
}

}  // namespace pdv::database::snapshot_testing
