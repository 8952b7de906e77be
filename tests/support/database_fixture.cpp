/*
 * Runs the real database set-up over fakes in a temporary folder and throws if it fails, so a test
 * cannot start with a half-made database.
 */
#include "support/database_fixture.hpp"

#include <stdexcept>

#include "app/application_configuration.hpp"
#include "app/setup_database.hpp"

namespace pdv::testing {

StartedDatabase::StartedDatabase() : app_(folder_.path() / "data") {
  if (auto ready = setup_database(app_, vault_, random_); !ready) throw std::runtime_error(ready.error());
}

std::filesystem::path StartedDatabase::database_path() const { return folder_.path() / "data" / kDatabaseFileName; }

database::Connection& StartedDatabase::connection() {
  // Test set-up runs on one thread before any operation under test.
  auto guard = app_.state->lock();
  if (!guard) throw std::runtime_error(guard.error());
  // The guard ends on return, so the reference is used without the lock.
  return guard->connection();
}

}  // namespace pdv::testing
