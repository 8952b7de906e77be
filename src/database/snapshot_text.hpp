#pragma once
// The snapshot's text as the store keeps it: its bytes in numbered parts of
// at most kSnapshotPartBytes each (sync_snapshot_parts, part 1 first), so
// that no single statement writes or deletes the whole text of a large
// catalogue (38 MB for 100 000 products). The snapshot's row holds an empty
// payload_json then. A row whose payload_json holds the whole text, with no
// parts, reads as that text: databases already on terminals keep it in that
// form, and their snapshot must open after an update as before it.
// The parts are one of the snapshot's tables, staged and swapped with the
// others (database/snapshot_staging.hpp).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "database/connection.hpp"
#include "database/staged_save.hpp"

namespace pdv::database {

// Large enough that a big text is a few hundred parts, small enough that
// writing or deleting one is a short statement (64 pages of 4 KiB).
inline constexpr std::size_t kSnapshotPartBytes = 256 * 1024;

// What one part counts for where a save counts rows for its steps and its
// checkpoints: twice the pages it fills, as for a row of the lookup tables.
inline constexpr std::int64_t kRowsPerSnapshotPart = kSnapshotPartBytes / 2048;

// Writes the text's parts into the staged parts table in the save's steps;
// the caller has begun a step, and the step it leaves open is for the rows
// after them.
std::expected<void, std::string> stage_snapshot_text(StagedSave& save, std::string_view text);

// The live snapshot's text, whole, or no value before the first save. The
// caller holds the AppState lock, so no save swaps tables between the reads.
std::expected<std::optional<std::string>, std::string> load_snapshot_text(Connection& connection);

}  // namespace pdv::database
