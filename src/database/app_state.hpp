#pragma once
// The process-wide state registered at start-up: the one database connection
// behind one mutex, and the database path as text.

#include <atomic>
#include <exception>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "database/connection.hpp"

namespace pdv {

inline constexpr std::string_view kPoisonedLockText = "poisoned lock: another task failed inside";

class AppState {
 public:
  AppState(database::Connection connection, std::string database_path)
      : connection_(std::move(connection)), database_path_(std::move(database_path)) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Exclusive use of the connection for as long as the guard lives. A holder
  // that leaves through an exception marks the lock poisoned, and every later
  // locker then gets "poisoned lock: another task failed inside".
  // The thread holding a guard may take another one inside it (a command run
  // under the guard of try_lock_if_free locks again in its operation); the
  // connection is released when the outermost guard ends.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : state_(std::exchange(other.state_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_at_entry_(other.exceptions_at_entry_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (state_ == nullptr) return;
      if (std::uncaught_exceptions() > exceptions_at_entry_) state_->poisoned_ = true;
      if (--state_->depth_ == 0) state_->owner_.store(std::thread::id(), std::memory_order_relaxed);
    }
    database::Connection& connection() { return state_->connection_; }
    database::Connection* operator->() { return &state_->connection_; }
    // Marks the lock poisoned by hand: for a holder that failed without an
    // exception reaching this guard (for instance one caught at a task's edge).
    void poison() { state_->poisoned_ = true; }

   private:
    friend class AppState;
    Guard(AppState& state, std::unique_lock<std::recursive_mutex> lock)
        : state_(&state), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {
      if (state_->depth_++ == 0) state_->owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    AppState* state_;
    std::unique_lock<std::recursive_mutex> lock_;
    int exceptions_at_entry_;
  };

  std::expected<Guard, std::string> lock() {
    std::unique_lock lock(mutex_);
    if (poisoned_) return std::unexpected(std::string(kPoisonedLockText));
    return Guard(*this, std::move(lock));
  }

  // A guard only if the connection is free at this moment: no other thread
  // holds it, this thread does not hold it already, and it is not poisoned.
  // Never waits.
  std::optional<Guard> try_lock_if_free() {
    if (owner_.load(std::memory_order_relaxed) == std::this_thread::get_id()) return std::nullopt;
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || poisoned_) return std::nullopt;
    return Guard(*this, std::move(lock));
  }

  const std::string& database_path() const { return database_path_; }
  bool is_poisoned() const { return poisoned_; }

 private:
  std::recursive_mutex mutex_;
  bool poisoned_ = false;  // read and written only with mutex_ held
  int depth_ = 0;          // guards held by the owner; only with mutex_ held
  // The thread holding mutex_, or no thread. Only the owner itself writes it,
  // so a thread reading its own id here knows it holds the lock.
  std::atomic<std::thread::id> owner_{};
  database::Connection connection_;
  const std::string database_path_;
};

}  // namespace pdv
