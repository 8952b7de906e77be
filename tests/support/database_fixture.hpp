#pragma once
// A started local database in a temporary folder, as the start-up hook leaves
// it: encrypted, schema and migrations applied, seed row present.

#include <memory>

#include "support/fakes.hpp"

namespace pdv::testing {

class StartedDatabase {
 public:
  StartedDatabase();
  AppState& state() { return *app_.state; }
  std::shared_ptr<AppState> shared_state() { return app_.state; }
  database::Connection& connection();  // without the lock: for test set-up only
  const std::filesystem::path& folder() const { return folder_.path(); }
  std::filesystem::path database_path() const;

 private:
  TemporaryFolder folder_;
  FakeVault vault_;
  CountingRandom random_;
  FakeHostApplication app_;
};

}  // namespace pdv::testing
