// The AppState lock and its emulated poisoning.

#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>
#include <thread>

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

TEST(AppState, TryLockIfFreeNeverWaitsAndLetsItsHolderLockAgain) {
  auto connection = database::Connection::open(":memory:");
  AppState state(std::move(*connection), "p");
  {
    auto held = state.try_lock_if_free();
    ASSERT_TRUE(held);
    // The holder's own operation locks again inside and lets go again.
    { ASSERT_TRUE(state.lock()); }
    { ASSERT_TRUE(state.lock()); }
    // The holder does not get a second guard from it.
    EXPECT_FALSE(state.try_lock_if_free());
    // Nor does any other thread, while the outer guard lives.
    bool elsewhere = true;
    std::jthread([&] { elsewhere = state.try_lock_if_free().has_value(); }).join();
    EXPECT_FALSE(elsewhere);
  }
  // Free for everyone once the outer guard has gone.
  bool elsewhere = false;
  std::jthread([&] { elsewhere = state.try_lock_if_free().has_value(); }).join();
  EXPECT_TRUE(elsewhere);

  std::latch holding(1);
  std::latch release(1);
  std::jthread holder([&] {
    auto guard = state.lock();
    holding.count_down();
    release.wait();
  });
  holding.wait();
  EXPECT_FALSE(state.try_lock_if_free());
  release.count_down();
  holder.join();
  EXPECT_TRUE(state.try_lock_if_free());

  state.lock()->poison();
  EXPECT_FALSE(state.try_lock_if_free());
}

TEST(AppState, AThrowInsideANestedGuardPoisonsTheLock) {
  auto connection = database::Connection::open(":memory:");
  AppState state(std::move(*connection), "p");
  try {
    auto outer = state.try_lock_if_free();
    auto inner = state.lock();
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(state.lock());
}

}  // namespace
}  // namespace pdv
