/*
 * Writes, reads and serialises the diagnostic rows of the local_logs table. Insertion and reading
 * each take the AppState lock first and reach the connection only through that guard, which they
 * hold until they return. The writer also prunes, so the bound on the table rests on insertion
 * alone and a read never deletes. Turning the result into JSON needs neither lock nor database,
 * since it works on the vector a read returned.
 */
#include "database/local_log.hpp"

#include <algorithm>

#include "database/app_state.hpp"
#include "text/error_flow.hpp"
#include "text/json_record_writer.hpp"

namespace pdv::database {

std::expected<void, std::string> insert_local_log(AppState& state, const std::string& level,
                                                  const std::string& category, const std::string& message,
                                                  const std::optional<std::string>& context_json) {
  PDV_TAKE(guard, state.lock());
  Connection& connection = guard->connection();
  PDV_TAKE(inserted, connection.execute(
      "INSERT INTO local_logs(level, category, message, context_json) VALUES (?1, ?2, ?3, ?4)", level, category,
      message, context_json));
  // With ids 1 to 5001 stored, the inner select names 2 to 5001 and only id 1 is deleted.
  PDV_TAKE(pruned, connection.execute(
      "DELETE FROM local_logs WHERE id NOT IN (SELECT id FROM local_logs ORDER BY id DESC LIMIT 5000)"));
  return {};
}

std::expected<std::vector<LocalLog>, std::string> read_local_logs(AppState& state, std::int64_t limit) {
  PDV_TAKE(guard, state.lock());
  // A limit of 0 or -5 becomes 1, and 9000 becomes 500. SQLite takes a negative LIMIT as no limit,
  // so the lower bound matters too.
  const std::int64_t clamped = std::clamp<std::int64_t>(limit, 1, kLocalLogReadLimit);
  return guard->connection().query_all(
      "SELECT id, level, category, message, context_json, created_at\n"
      "FROM local_logs ORDER BY id DESC LIMIT ?1",
      [](const Statement& row) -> std::expected<LocalLog, std::string> {
        LocalLog log;
        PDV_TAKE(id, row.get<std::int64_t>(0));
        log.id = *id;
        std::string* texts[] = {&log.level, &log.category, &log.message};
        // Columns 1 to 3 fill the three targets in turn, so the array must keep the order of the
        // select list.
        for (int i = 0; i < 3; ++i) {
          PDV_TAKE(value, row.get<std::string>(i + 1));
          *texts[i] = std::move(*value);
        }
        PDV_TAKE(context, row.get<std::optional<std::string>>(4));
        log.context_json = std::move(*context);
        PDV_TAKE(created_at, row.get<std::string>(5));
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
