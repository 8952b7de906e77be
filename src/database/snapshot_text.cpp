#include "database/snapshot_text.hpp"

#include <algorithm>

#include "text/error_flow.hpp"

namespace pdv::database {
namespace {

constexpr std::string_view kInsertPartSql = "INSERT INTO staged_sync_snapshot_parts(part, payload) VALUES (?1, ?2)";

constexpr std::string_view kLoadRowTextSql = "SELECT payload_json FROM sync_snapshot WHERE singleton = 1";

// The length of a blob is read from its record's header, without its pages.
constexpr std::string_view kPartsSizeSql = "SELECT ifnull(sum(length(payload)), 0) FROM sync_snapshot_parts";

constexpr std::string_view kLoadPartsSql = "SELECT payload FROM sync_snapshot_parts ORDER BY part";

const std::string kPartsIncompleteText = "the stored snapshot's parts do not add up to its text";

}  // namespace

std::expected<void, std::string> stage_snapshot_text(StagedSave& save, std::string_view text) {
  std::int64_t part = 0;
  for (std::size_t at = 0; at < text.size(); at += kSnapshotPartBytes) {
    const std::string_view bytes = text.substr(at, std::min(kSnapshotPartBytes, text.size() - at));
    PDV_CHECK(save.statements().run(kInsertPartSql, ++part, RowBytes{bytes}));
    PDV_CHECK(save.wrote(kRowsPerSnapshotPart));
  }
  return {};
}

std::expected<std::optional<std::string>, std::string> load_snapshot_text(Connection& connection) {
  PDV_TAKE(row_text, connection.query_optional(kLoadRowTextSql,
                                               [](const Statement& row) { return row.get<std::string>(0); }));
  // A text in the row itself is read as it stands (the form of databases
  // already on terminals); a text is never empty, so an empty one says the
  // parts hold it.
  if (!*row_text || !(*row_text)->empty()) return row_text;

  PDV_TAKE(size, connection.query_value<std::int64_t>(kPartsSizeSql));
  const auto expected_size = static_cast<std::size_t>(*size);
  std::string text;
  text.reserve(expected_size);
  PDV_TAKE(parts, connection.prepare(kLoadPartsSql));
  for (;;) {
    PDV_TAKE(has_row, parts->step());
    if (!*has_row) break;
    const void* bytes = sqlite3_column_blob(parts->raw(), 0);
    const int length = sqlite3_column_bytes(parts->raw(), 0);
    if (length > 0 && bytes == nullptr) return std::unexpected(connection.error().text);  // out of memory
    if (text.size() + static_cast<std::size_t>(length) > expected_size) return std::unexpected(kPartsIncompleteText);
    text.append(static_cast<const char*>(bytes), static_cast<std::size_t>(length));
  }
  if (text.size() != expected_size) return std::unexpected(kPartsIncompleteText);
  return std::optional<std::string>(std::move(text));
}

}  // namespace pdv::database
