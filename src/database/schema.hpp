#pragma once
// Bringing the local database's format up to date, and its seed row.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "database/connection.hpp"

namespace pdv::database {

// Schema version 1; runs on every start and only creates what is missing.
// Staged snapshot tables left by a save that stopped are dropped first.
std::expected<void, std::string> apply_schema(Connection& connection);

// Runs the script unless schema_migrations already holds the version.
std::expected<void, std::string> apply_migration(Connection& connection, std::int64_t version, std::string_view script);

// Inserts the terminal-configuration row with its defaults when there is none.
std::expected<void, std::string> seed_terminal_configuration(Connection& connection);

}  // namespace pdv::database
