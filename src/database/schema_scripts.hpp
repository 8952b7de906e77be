#pragma once
// The scripts that build the local database: schema version 1 (run on every
// start) and migrations 2 to 8 (each once). Lines end in CR LF.

#include <cstdint>
#include <span>
#include <string>

namespace pdv::database {

struct SchemaScript {
  std::int64_t version;
  std::string text;
};

const std::string& schema_version_1_script();
// Migrations 2 to 8, in the order start-up runs them.
std::span<const SchemaScript> migration_scripts();

}  // namespace pdv::database
