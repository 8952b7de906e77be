#pragma once
// A small pool of threads that runs jobs in the order they were handed in.
// Threads are started on demand, up to a ceiling, and live until the pool is
// destroyed. Destroying the pool stops it: jobs still queued are dropped
// (destroyed without running, so whatever they own is released and can answer
// for itself) and the threads are joined once their current job has ended.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace pdv::commands {

class TaskPool {
 public:
  using Job = std::move_only_function<void()>;

  explicit TaskPool(std::size_t max_threads);
  ~TaskPool() { stop(); }
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues the job. Gives it back (unrun) as false only once the pool is
  // stopping; the caller then still owns what the job carried.
  bool submit(Job& job);
  bool submit(Job&& job) { return submit(job); }

  // Stops taking jobs, drops the queued ones and joins the threads once
  // their current job has ended. Called again, it does nothing.
  void stop();

  std::size_t thread_count() const;
  std::size_t queued_count() const;

 private:
  void work(std::stop_token stop);
  // Waits a few tens of microseconds for a job without sleeping; true when
  // one may be queued.
  bool spin_for_job(const std::stop_token& stop) const;

  const std::size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Job> queue_;
  std::atomic<std::size_t> queued_{0};  // queue_.size(), readable without the lock
  std::size_t idle_ = 0;
  std::size_t watching_ = 0;  // threads spinning on queued_ instead of sleeping
  bool stopping_ = false;
  std::vector<std::jthread> threads_;
};

// Runs `job` on `pool` and waits for it. Empty when the job ended without a
// value: it threw, or the pool dropped it unrun (stopping, or full).
template <class T>
std::optional<T> run_on_pool_and_wait(TaskPool& pool, std::move_only_function<T()> job) {
  std::promise<T> promise;
  std::future<T> result = promise.get_future();
  TaskPool::Job wrapped = [promise = std::move(promise), job = std::move(job)]() mutable {
    try {
      promise.set_value(job());
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  };
  pool.submit(wrapped);
  wrapped = nullptr;  // a job given back unrun breaks its promise here
  try {
    return result.get();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace pdv::commands
