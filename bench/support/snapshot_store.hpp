#pragma once
// The host's own save as the benchmarks time it: the snapshot replaced and
// the rows it replaced cleared, both inside the figure, as the save command
// does them one after the other. A clear that fails is left to the next
// save, as there.

#include <expected>
#include <string>

#include "database/sync_snapshot.hpp"
#include "text/error_flow.hpp"

namespace pdv::bench {

inline std::expected<void, std::string> save_and_clear_snapshot(AppState& state, const std::string& terminal_id,
                                                                const std::string& payload_json) {
  PDV_TAKE(replaced, database::replace_sync_snapshot(state, terminal_id, payload_json));
  (void)replaced->clear();
  return {};
}

}  // namespace pdv::bench
