#include "database/schema.hpp"

#include "build_settings.hpp"
#include "database/schema_scripts.hpp"
#include "database/snapshot_staging.hpp"
#include "text/error_flow.hpp"

namespace pdv::database {

std::expected<void, std::string> apply_schema(Connection& connection) {
  // Staged snapshot tables that a stopped save left behind: nothing reads
  // them, and the live snapshot is whole without them. Dropped before the
  // script turns foreign keys on, so no row is looked at on the way.
  PDV_CHECK(drop_staged_tables(connection));
  return connection.execute_batch(schema_version_1_script());
}

std::expected<void, std::string> apply_migration(Connection& connection, std::int64_t version, std::string_view script) {
  PDV_TAKE(applied, connection.query_value<bool>("SELECT EXISTS(SELECT 1 FROM schema_migrations WHERE version = ?1)",
                                              version));
  if (*applied) return {};
  return connection.execute_batch(script);
}

std::expected<void, std::string> seed_terminal_configuration(Connection& connection) {
  PDV_TAKE(inserted, connection.execute(
      "INSERT OR IGNORE INTO terminal_configuration "
      "(singleton, api_base_url, touch_mode, auto_fullscreen, simulator_mode, update_channel) "
      "VALUES (1, ?1, 1, 1, 1, 'stable')",
      std::string_view(build_settings::kDefaultApiBaseUrl)));
  return {};
}

}  // namespace pdv::database
