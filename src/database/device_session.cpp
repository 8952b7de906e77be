/*
 * Reads and writes the single-row tables for the device and its operator, and gathers what the
 * page needs at boot into one JSON text. The loaders work on a connection whose lock is already
 * held, while storing, deleting and the boot read take the AppState lock themselves. The boot read
 * therefore calls the loaders under one guard, and its result goes to the JSON writer, which needs
 * neither lock nor database.
 */
#include "database/device_session.hpp"

#include "database/app_state.hpp"
#include "database/outbox_json.hpp"
#include "text/error_flow.hpp"
#include "text/json_record_reader.hpp"

namespace pdv::database {
namespace {

// The record's fields, read and written in this order.
const text::RecordReader<LocalSession>& session_reader() {
  using text::field;
  // Built on the first call and shared afterwards by parsing and writing, so both directions agree
  // on names and order. Reordering the entries would change which field each position of the array
  // form fills.
  static const text::RecordReader<LocalSession> instance("LocalSession", text::UnknownFields::skip,
                                                         {
                                                             field("tenantId", &LocalSession::tenant_id),
                                                             field("userId", &LocalSession::user_id),
                                                             field("email", &LocalSession::email),
                                                             field("userName", &LocalSession::user_name),
                                                             field("accessExpiresAt", &LocalSession::access_expires_at),
                                                             field("lastOnlineAt", &LocalSession::last_online_at),
                                                         });
  return instance;
}

// The key column is fixed at 1, so a second sign-in conflicts with the first row and updates it
// instead of adding another. This needs a unique constraint on singleton. Since the column itself
// takes no parameter, ?1 is tenant_id and ?6 is last_online_at.
constexpr std::string_view kUpsertSession =
    "INSERT INTO local_sessions(\n"
    "  singleton, tenant_id, user_id, email, user_name, access_expires_at, last_online_at\n"
    ") VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6)\n"
    "ON CONFLICT(singleton) DO UPDATE SET\n"
    "  tenant_id = excluded.tenant_id, user_id = excluded.user_id,\n"
    "  email = excluded.email, user_name = excluded.user_name,\n"
    "  access_expires_at = excluded.access_expires_at,\n"
    "  last_online_at = excluded.last_online_at, updated_at = CURRENT_TIMESTAMP";

}  // namespace

std::expected<DeviceIdentity, std::string> load_device_identity(Connection& connection) {
  // A missing row is an error here, "Query returned no rows", because query_row demands one.
  return connection.query_row(
      "SELECT device_id, installation_id, created_at FROM device_identity WHERE singleton = 1",
      [](const Statement& row) -> std::expected<DeviceIdentity, std::string> {
        DeviceIdentity identity;
        PDV_TAKE(device_id, row.get<std::string>(0));
        PDV_TAKE(installation_id, row.get<std::string>(1));
        PDV_TAKE(created_at, row.get<std::string>(2));
        return DeviceIdentity{std::move(*device_id), std::move(*installation_id), std::move(*created_at)};
      });
}

std::expected<std::optional<LocalSession>, std::string> load_local_session(Connection& connection) {
  // No row is a normal answer here: query_optional gives an empty optional, and only a database or
  // column failure becomes an error.
  return connection.query_optional(
      "SELECT tenant_id, user_id, email, user_name, access_expires_at, last_online_at\n"
      "FROM local_sessions WHERE singleton = 1",
      [](const Statement& row) -> std::expected<LocalSession, std::string> {
        LocalSession session;
        // In the order of the SELECT, so that column i fills texts[i]: column 0 goes to tenant_id
        // and column 4 to access_expires_at. A column added to the query must be added here at the
        // same position.
        std::string* texts[] = {&session.tenant_id, &session.user_id, &session.email, &session.user_name,
                                &session.access_expires_at};
        for (int i = 0; i < 5; ++i) {
          PDV_TAKE(value, row.get<std::string>(i));
          *texts[i] = std::move(*value);
        }
        // Read apart from the loop because this column alone may be NULL; a NULL in one of the
        // first five fails with an invalid column type.
        PDV_TAKE(last_online_at, row.get<std::optional<std::string>>(5));
        session.last_online_at = std::move(*last_online_at);
        return session;
      });
}

std::expected<void, std::string> store_local_session(AppState& state, const LocalSession& s) {
  PDV_TAKE(guard, state.lock());
  // Arguments bind to ?1 to ?6 by position, so their order must follow the statement's column
  // list. An empty last_online_at is bound as NULL.
  PDV_TAKE(done, guard->connection().execute(kUpsertSession, s.tenant_id, s.user_id, s.email, s.user_name,
                                          s.access_expires_at, s.last_online_at));
  return {};
}

std::expected<void, std::string> delete_local_session(AppState& state) {
  PDV_TAKE(guard, state.lock());
  // Succeeds as well when no session is stored: the count of changed rows is not examined.
  PDV_TAKE(done, guard->connection().execute("DELETE FROM local_sessions WHERE singleton = 1"));
  return {};
}

std::expected<BootstrapResult, std::string> read_bootstrap_result(AppState& state) {
  // Held until the function returns, so the four reads below see no change made by another holder
  // of the lock between them. They take the connection itself and do not lock again.
  PDV_TAKE(guard, state.lock());
  Connection& connection = guard->connection();
  BootstrapResult result;
  PDV_TAKE(device, load_device_identity(connection));
  result.device = std::move(*device);
  PDV_TAKE(configuration, load_terminal_configuration(connection));
  result.configuration = std::move(*configuration);
  PDV_TAKE(session, load_local_session(connection));
  result.session = std::move(*session);
  PDV_TAKE(sync, load_sync_status(connection));
  result.sync = std::move(*sync);
  result.database_path = state.database_path();
  result.native = true;
  return result;
}

std::expected<LocalSession, std::string> local_session_from_json(const nlohmann::json& value) {
  return session_reader().from_json(value);
}

void write_device_identity_json(text::JsonWriter& out, const DeviceIdentity& identity) {
  out.begin_object();
  out.member("deviceId", identity.device_id);
  out.member("installationId", identity.installation_id);
  out.member("createdAt", identity.created_at);
  out.end_object();
}

void write_local_session_json(text::JsonWriter& out, const LocalSession& session) {
  session_reader().write(out, session);
}

std::string bootstrap_result_to_json(const BootstrapResult& result) {
  text::JsonWriter out;
  out.begin_object();
  // Each key must be followed by exactly one value, which the helper called next writes into the
  // same writer.
  out.key("device");
  write_device_identity_json(out, result.device);
  out.key("configuration");
  write_terminal_configuration_json(out, result.configuration);
  out.key("session");
  if (result.session) {
    write_local_session_json(out, *result.session);
  } else {
    // Without a session the key still appears, with null as its value.
    out.null();
  }
  out.key("sync");
  write_sync_status(out, result.sync);
  out.member("databasePath", result.database_path);
  out.member("native", true);
  out.end_object();
  return out.take();
}

}  // namespace pdv::database
