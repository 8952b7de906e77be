#include "commands/task_pool.hpp"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace pdv::commands {
namespace {

// Commands come in bursts (a screen asks for several things at once), and
// waking a sleeping thread costs tens of microseconds on virtual machines,
// more than most commands take. A thread that has just finished a job
// therefore watches the queue for a moment before it sleeps.
constexpr auto kSpinBeforeSleeping = std::chrono::microseconds(100);

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

TaskPool::TaskPool(std::size_t max_threads) : max_threads_(std::max<std::size_t>(1, max_threads)) {}

void TaskPool::stop() {
  std::deque<Job> dropped;
  std::vector<std::jthread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    queued_.store(0, std::memory_order_release);
    threads.swap(threads_);
  }
  for (auto& thread : threads) thread.request_stop();
  wake_.notify_all();
  for (auto& thread : threads) thread.join();
  // `dropped` goes last, outside the lock: a job's captures may answer a call
  // or hand work to another pool while they are destroyed.
}

bool TaskPool::submit(Job& job) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  queue_.push_back(std::move(job));
  queued_.store(queue_.size(), std::memory_order_release);
  if (idle_ < queue_.size() && threads_.size() < max_threads_) {
    threads_.emplace_back([this](std::stop_token stop) { work(stop); });
  }
  // A thread watching the queue takes the job without being woken: waking a
  // sleeping thread is a system call here and a scheduler round trip there,
  // and a woken thread that finds the job gone has cost both for nothing.
  // A watcher stops watching only under the lock, then looks at the queue
  // once more before it sleeps, so the job cannot be missed.
  if (watching_ < queue_.size()) wake_.notify_one();
  return true;
}

std::size_t TaskPool::thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

std::size_t TaskPool::queued_count() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool TaskPool::spin_for_job(const std::stop_token& stop) const {
  const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleeping;
  for (int round = 0;; ++round) {
    if (queued_.load(std::memory_order_acquire) != 0) return true;
    if (stop.stop_requested()) return false;
    if ((round & 63) == 63 && std::chrono::steady_clock::now() >= until) return false;
    relax();
  }
}

void TaskPool::work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  bool just_worked = false;
  while (true) {
    ++idle_;
    if (just_worked && queue_.empty() && !stopping_) {
      ++watching_;
      lock.unlock();
      spin_for_job(stop);
      lock.lock();
      --watching_;
    }
    bool has_job = wake_.wait(lock, stop, [this] { return !queue_.empty(); });
    --idle_;
    if (!has_job || stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    queued_.store(queue_.size(), std::memory_order_release);
    just_worked = true;
    lock.unlock();
    try {
      job();
    } catch (...) {
      // Jobs answer for their own failures; a stray one must not end the thread.
    }
    job = nullptr;  // captures are released before the next wait
    lock.lock();
  }
}

}  // namespace pdv::commands
