#pragma once
// The process-wide state registered at start-up: the one database connection
// behind one mutex, and the database path as text.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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
    waiting_.fetch_add(1, std::memory_order_acq_rel);
    std::unique_lock lock(mutex_);
    waiting_.fetch_sub(1, std::memory_order_acq_rel);
    count_entry();
    if (poisoned_) return std::unexpected(std::string(kPoisonedLockText));
    return Guard(*this, std::move(lock));
  }

  // For a long task that holds the connection in turns (the snapshot save),
  // called between two turns without a guard: when other lockers are
  // waiting, waits until as many entries as there were waiters have taken
  // the lock, or until `limit` has passed. A mutex does not hand itself over
  // to a waiter, so a task that unlocks and locks again at once could
  // otherwise keep the connection from them.
  void give_way(std::chrono::milliseconds limit) {
    const std::uint64_t waiting = waiting_.load(std::memory_order_acquire);
    if (waiting == 0) return;
    std::unique_lock turn(entries_mutex_);
    const std::uint64_t target = entries_ + waiting;
    entries_changed_.wait_for(turn, limit, [&] { return entries_ >= target; });
  }

  // True while another thread is blocked in lock().
  bool others_waiting() const { return waiting_.load(std::memory_order_acquire) > 0; }

  // Held by a snapshot save from its start to its end, so that two saves
  // never write their staged tables at the same time.
  std::mutex& snapshot_save_turn() { return snapshot_save_turn_; }

  // A guard only if the connection is free at this moment: no other thread
  // holds it, this thread does not hold it already, and it is not poisoned.
  // Never waits.
  std::optional<Guard> try_lock_if_free() {
    if (owner_.load(std::memory_order_relaxed) == std::this_thread::get_id()) return std::nullopt;
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    count_entry();
    if (poisoned_) return std::nullopt;
    return Guard(*this, std::move(lock));
  }

  const std::string& database_path() const { return database_path_; }

 private:
  void count_entry() {
    {
      std::lock_guard turn(entries_mutex_);
      ++entries_;
    }
    entries_changed_.notify_all();
  }

  std::recursive_mutex mutex_;
  bool poisoned_ = false;  // read and written only with mutex_ held
  int depth_ = 0;          // guards held by the owner; only with mutex_ held
  // The thread holding mutex_, or no thread. Only the owner itself writes it,
  // so a thread reading its own id here knows it holds the lock.
  std::atomic<std::thread::id> owner_{};
  std::atomic<std::uint64_t> waiting_{0};  // lockers blocked in lock()
  std::mutex entries_mutex_;
  std::condition_variable entries_changed_;
  std::uint64_t entries_ = 0;  // times the lock was taken; only with entries_mutex_ held
  std::mutex snapshot_save_turn_;
  database::Connection connection_;
  const std::string database_path_;
};

}  // namespace pdv
