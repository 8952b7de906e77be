#include "commands/task_pool.hpp"

#include <algorithm>

namespace pdv::commands {

TaskPool::TaskPool(std::size_t max_threads) : max_threads_(std::max<std::size_t>(1, max_threads)) {}

void TaskPool::stop() {
  std::deque<Job> dropped;
  std::vector<std::jthread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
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
  if (idle_ < queue_.size() && threads_.size() < max_threads_) {
    threads_.emplace_back([this](std::stop_token stop) { work(stop); });
  }
  wake_.notify_one();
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

void TaskPool::work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    bool has_job = wake_.wait(lock, stop, [this] { return !queue_.empty(); });
    --idle_;
    if (!has_job || stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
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
