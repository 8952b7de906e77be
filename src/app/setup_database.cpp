/*
 * Prepares the local database at start-up and hands the opened connection to the host application
 * as shared state. Each step relies on the one before it: the key opens the file, the schema
 * precedes the migrations, and the seed row needs finished tables. The first failure ends the run
 * with a text whose prefix tells a key failure from a database one, and the state is registered
 * only after every step has succeeded.
 */
#include "app/setup_database.hpp"

#include <memory>
#include <system_error>

#include "database/app_state.hpp"
#include "app/application_configuration.hpp"
#include "database/database_key.hpp"
#include "database/encrypted_open.hpp"
#include "database/schema.hpp"
#include "database/schema_scripts.hpp"
#include "text/error_flow.hpp"
#include "text/utf8_path.hpp"

namespace pdv {

std::expected<void, std::string> setup_database(platform::HostApplication& app, platform::CredentialVault& vault,
                                                platform::RandomSource& random) {
  PDV_TAKE(folder, app.app_data_folder());
  const std::filesystem::path database_path = *folder / std::string(kDatabaseFileName);

  // The key comes first: nothing on disk is touched before it is known.
  auto key = database::load_or_create_database_key(vault, random);
  if (!key) return std::unexpected("Cofre seguro: " + key.error());

  // The error_code overload reports failure as a value instead of throwing. A folder that already
  // exists is no error, so later starts pass through here.
  std::error_code error;
  std::filesystem::create_directories(database_path.parent_path(), error);
  if (error) return std::unexpected("SQLite: " + error.message());

  auto connection = database::open_database_file(database_path, *key);
  if (!connection) return std::unexpected("SQLite: " + connection.error());

  // From here on, each failure path closes the connection explicitly before it returns the error.
  if (auto schema = database::apply_schema(*connection); !schema) {
    connection->close();
    return std::unexpected("SQLite: " + schema.error());
  }
  // Each start hands over every script in the order of the list; the first failure stops the loop,
  // so no later migration runs on top of a failed one.
  for (const database::SchemaScript& migration : database::migration_scripts()) {
    if (auto applied = database::apply_migration(*connection, migration.version, migration.text); !applied) {
      connection->close();
      return std::unexpected("SQLite: " + applied.error());
    }
  }

  std::string path_text = text::path_to_utf8_lossy(database_path);

  if (auto seeded = database::seed_terminal_configuration(*connection); !seeded) {
    connection->close();
    return std::unexpected("SQLite: " + seeded.error());
  }

  // The connection moves into the shared state, so the local one must not be used after this line.
  app.manage(std::make_shared<AppState>(std::move(*connection), std::move(path_text)));
  return {};
}

}  // namespace pdv
