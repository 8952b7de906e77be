#include "database/local_log.hpp"

#include <algorithm>

#include "database/app_state.hpp"
#include "text/json_record_writer.hpp"

namespace pdv::database {

std::expected<void, std::string> insert_local_log(AppState& state, const std::string& level,
                                                  const std::string& category, const std::string& message,
                                                  const std::optional<std::string>& context_json) {
  auto guard = state.lock();
  if (!guard) return std::unexpected(guard.error());
  Connection& connection = guard->connection();
  auto inserted = connection.execute(
      "INSERT INTO local_logs(level, category, message, context_json) VALUES (?1, ?2, ?3, ?4)", level, category,
      message, context_json);
  if (!inserted) return std::unexpected(inserted.error());
  auto pruned = connection.execute(
      "DELETE FROM local_logs WHERE id NOT IN (SELECT id FROM local_logs ORDER BY id DESC LIMIT 5000)");
  if (!pruned) return std::unexpected(pruned.error());
  return {};
}

std::expected<std::vector<LocalLog>, std::string> read_local_logs(AppState& state, std::int64_t limit) {
  auto guard = state.lock();
  if (!guard) return std::unexpected(guard.error());
  const std::int64_t clamped = std::clamp<std::int64_t>(limit, 1, kLocalLogReadLimit);
  return guard->connection().query_all(
      "SELECT id, level, category, message, context_json, created_at\n"
      "FROM local_logs ORDER BY id DESC LIMIT ?1",
      [](const Statement& row) -> std::expected<LocalLog, std::string> {
        LocalLog log;
        auto id = row.get<std::int64_t>(0);
        if (!id) return std::unexpected(id.error());
        log.id = *id;
        std::string* texts[] = {&log.level, &log.category, &log.message};
        for (int i = 0; i < 3; ++i) {
          auto value = row.get<std::string>(i + 1);
          if (!value) return std::unexpected(value.error());
          *texts[i] = std::move(*value);
        }
        auto context = row.get<std::optional<std::string>>(4);
        if (!context) return std::unexpected(context.error());
        log.context_json = std::move(*context);
        auto created_at = row.get<std::string>(5);
        if (!created_at) return std::unexpected(created_at.error());
        log.created_at = std::move(*created_at);
        return log;
      },
      clamped);
}

std::string local_logs_to_json(const std::vector<LocalLog>& logs) {
  text::JsonWriter out;
  out.begin_array();
  for (const auto& log : logs) {
    out.begin_object();
    out.member("id", log.id);
    out.member("level", log.level);
    out.member("category", log.category);
    out.member("message", log.message);
    out.member("contextJson", log.context_json);
    out.member("createdAt", log.created_at);
    out.end_object();
  }
  out.end_array();
  return out.take();
}

}  // namespace pdv::database
