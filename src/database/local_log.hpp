#pragma once
// The diagnostic log kept in the database: a bounded list of the newest 5000
// entries.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace pdv {
class AppState;
}

namespace pdv::database {

inline constexpr std::int64_t kLocalLogCapacity = 5000;
inline constexpr std::int64_t kLocalLogReadLimit = 500;

// Level, category, message and context are opaque texts; the context is not
// parsed as JSON.
struct LocalLog {
  std::int64_t id = 0;
  std::string level;
  std::string category;
  std::string message;
  std::optional<std::string> context_json;
  std::string created_at;

  bool operator==(const LocalLog&) const = default;
};

// Appends one entry, then keeps only the newest 5000 (by id). The two
// statements run one after the other under the lock: a failing prune is
// reported although the new entry stays.
std::expected<void, std::string> insert_local_log(AppState& state, const std::string& level,
                                                  const std::string& category, const std::string& message,
                                                  const std::optional<std::string>& context_json);

// Newest first; the limit is clamped to 1..500.
std::expected<std::vector<LocalLog>, std::string> read_local_logs(AppState& state, std::int64_t limit);

std::string local_logs_to_json(const std::vector<LocalLog>& logs);

}  // namespace pdv::database
