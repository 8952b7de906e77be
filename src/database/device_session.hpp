#pragma once
// The installation's identity, the operator kept for an offline start, and
// what the page loads at boot.

#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "database/connection.hpp"
#include "database/outbox.hpp"
#include "database/terminal_configuration.hpp"
#include "text/json_record_writer.hpp"

namespace pdv {
class AppState;
}

namespace pdv::database {

// Made once by the schema; never written here.
struct DeviceIdentity {
  std::string device_id;
  std::string installation_id;
  std::string created_at;

  bool operator==(const DeviceIdentity&) const = default;
};

// The operator of the last online sign-in. All six are opaque texts.
struct LocalSession {
  std::string tenant_id;
  std::string user_id;
  std::string email;
  std::string user_name;
  std::string access_expires_at;
  std::optional<std::string> last_online_at;

  bool operator==(const LocalSession&) const = default;
};

struct BootstrapResult {
  DeviceIdentity device;
  TerminalConfiguration configuration;
  std::optional<LocalSession> session;
  SyncStatus sync;
  std::string database_path;
  bool native = true;
};

// On a connection whose AppState lock the caller holds.
std::expected<DeviceIdentity, std::string> load_device_identity(Connection& connection);

// The stored session, or none, on a held connection.
std::expected<std::optional<LocalSession>, std::string> load_local_session(Connection& connection);

// Replaces the one stored session (created_at kept, updated_at renewed).
std::expected<void, std::string> store_local_session(AppState& state, const LocalSession& session);
std::expected<void, std::string> delete_local_session(AppState& state);

// Identity, configuration, session and outbox counters under one hold of the
// lock; the first failure is the result.
std::expected<BootstrapResult, std::string> read_bootstrap_result(AppState& state);

// The argument "session" of save_local_session: an object (extra keys
// skipped) or the six fields as an array.
std::expected<LocalSession, std::string> local_session_from_json(const nlohmann::json& value);

void write_device_identity_json(text::JsonWriter& out, const DeviceIdentity& identity);
void write_local_session_json(text::JsonWriter& out, const LocalSession& session);
std::string bootstrap_result_to_json(const BootstrapResult& result);

}  // namespace pdv::database
