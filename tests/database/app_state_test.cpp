// The AppState lock and its emulated poisoning.

#include <gtest/gtest.h>

#include <stdexcept>

#include "database/app_state.hpp"

namespace pdv {
namespace {

TEST(AppState, HolderThatThrowsPoisonsTheLockForEveryLaterLocker) {
  auto connection = database::Connection::open(":memory:");
  ASSERT_TRUE(connection);
  AppState state(std::move(*connection), "/tmp/x.sqlite3");
  ASSERT_TRUE(state.lock());
  try {
    auto guard = state.lock();
    ASSERT_TRUE(guard);
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  for (int i = 0; i < 2; ++i) {
    auto again = state.lock();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "poisoned lock: another task failed inside");
  }
}

TEST(AppState, GuardReleasedNormallyLeavesTheLockUsable) {
  auto connection = database::Connection::open(":memory:");
  AppState state(std::move(*connection), "p");
  { auto guard = state.lock(); }
  try {
    throw std::runtime_error("unrelated, no guard held");
  } catch (...) {
  }
  EXPECT_TRUE(state.lock());
  EXPECT_EQ(state.database_path(), "p");
}

}  // namespace
}  // namespace pdv
