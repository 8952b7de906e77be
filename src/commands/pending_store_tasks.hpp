#pragma once
// The store commands handed to the worker pool that have not ended yet. A
// quick store command runs on its caller's thread only while none is
// pending, so it never overtakes a call the page made before it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <utility>

namespace pdv::commands {

class PendingStoreTasks {
 public:
  // Counts one task for as long as it lives: it ends when the task has run,
  // or when a stopping pool drops it unrun.
  class Token {
   public:
    explicit Token(PendingStoreTasks& tasks) : tasks_(&tasks) { tasks_->count_.fetch_add(1, std::memory_order_acq_rel); }
    Token(Token&& other) noexcept : tasks_(std::exchange(other.tasks_, nullptr)) {}
    Token& operator=(Token&&) = delete;
    ~Token() {
      if (tasks_ != nullptr) tasks_->count_.fetch_sub(1, std::memory_order_acq_rel);
    }

   private:
    PendingStoreTasks* tasks_;
  };

  Token add() { return Token(*this); }
  bool none() const { return count_.load(std::memory_order_acquire) == 0; }

  // Waits at most `longest` for every pending task to end; true once none is
  // pending. The program ends only after this, so no task is still inside the
  // store while the process's exit handlers tear down what it uses.
  bool wait_for_none(std::chrono::milliseconds longest) const {
    const auto until = std::chrono::steady_clock::now() + longest;
    while (!none()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  std::atomic<std::size_t> count_{0};
};

}  // namespace pdv::commands
