// The pools commands run on: parallel jobs, waits for blocking work, and a
// stop that joins its threads and drops what never started.

#include "commands/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include "commands/call_answer.hpp"

namespace pdv::commands {
namespace {

TEST(TaskPool, RunsJobsInParallelUpToItsCeiling) {
  TaskPool pool(3);
  std::latch all_running(3);
  std::latch release(1);
  std::atomic<int> finished = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pool.submit([&] {
      all_running.count_down();
      release.wait();
      ++finished;
    }));
  }
  all_running.wait();  // three jobs at once, or this never returns
  EXPECT_EQ(pool.thread_count(), 3u);
  release.count_down();
  while (finished < 3) std::this_thread::yield();
}

TEST(TaskPool, StartsThreadsOnlyWhenNoneIsIdle) {
  TaskPool pool(8);
  for (int i = 0; i < 5; ++i) {
    std::latch done(1);
    pool.submit([&] { done.count_down(); });
    done.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let the thread go back to waiting
  }
  EXPECT_EQ(pool.thread_count(), 1u);
}

// A job handed in while its thread is between watching the queue and going
// to sleep is still run: callers wait for each job after pauses on both
// sides of the watching time, from several threads at once.
TEST(TaskPool, NoJobIsMissedWhileThreadsMoveBetweenWatchingAndSleeping) {
  TaskPool pool(2);
  constexpr int kCallers = 3;
  constexpr int kJobsEach = 300;
  std::atomic<int> ran = 0;
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      for (int i = 0; i < kJobsEach; ++i) {
        std::atomic<bool> done = false;
        pool.submit([&] {
          ++ran;
          done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        ASSERT_TRUE(done) << "job " << i << " of caller " << caller << " never ran";
        std::this_thread::sleep_for(std::chrono::microseconds((i * 37 + caller * 11) % 250));
      }
    });
  }
  for (auto& thread : callers) thread.join();
  EXPECT_EQ(ran, kCallers * kJobsEach);
}

TEST(TaskPool, StoppingJoinsTheRunningJobAndDropsQueuedOnes) {
  std::atomic<bool> first_done = false;
  std::atomic<bool> second_ran = false;
  std::atomic<bool> second_dropped = false;
  struct Flag {
    std::atomic<bool>* flag;
    ~Flag() {
      if (flag) *flag = true;
    }
  };
  {
    TaskPool pool(1);
    std::latch started(1);
    pool.submit([&] {
      started.count_down();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      first_done = true;
    });
    started.wait();
    auto flag = std::make_shared<Flag>(Flag{&second_dropped});
    pool.submit([&, flag] { second_ran = true; });
    flag.reset();
  }
  EXPECT_TRUE(first_done);
  EXPECT_FALSE(second_ran);
  EXPECT_TRUE(second_dropped);
}

TEST(RunOnPoolAndWait, GivesTheValueOrNothingWhenTheJobThrowsOrIsDropped) {
  TaskPool pool(2);
  EXPECT_EQ(run_on_pool_and_wait<int>(pool, [] { return 7; }), 7);
  EXPECT_EQ(run_on_pool_and_wait<int>(pool, []() -> int { throw std::runtime_error("x"); }), std::nullopt);

  auto stopped = std::make_unique<TaskPool>(1);
  TaskPool* raw = stopped.get();
  std::optional<std::optional<int>> result;
  {
    std::latch busy(1);
    std::latch release(1);
    raw->submit([&] {
      busy.count_down();
      release.wait();
    });
    busy.wait();
    std::jthread waiter([&] { result = run_on_pool_and_wait<int>(*raw, [] { return 1; }); });
    while (raw->queued_count() == 0) std::this_thread::yield();
    std::jthread stopper([&] { raw->stop(); });  // the queued job is dropped, the busy one joined
    while (raw->thread_count() != 0) std::this_thread::yield();
    release.count_down();
  }
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, std::nullopt);
}

class CountingResponder final : public platform::Responder {
 public:
  void resolve(std::string json) override { answers.push_back("resolve " + json); }
  void reject(std::string message) override { answers.push_back("reject " + message); }
  std::vector<std::string> answers;
};

TEST(CallAnswer, AnswersOnceAndAnswersADroppedCall) {
  auto responder = std::make_shared<CountingResponder>();
  {
    CallAnswer answer(responder);
    CallAnswer copy = answer;
    EXPECT_TRUE(copy.resolve("null"));
    EXPECT_FALSE(answer.reject("late"));
    EXPECT_FALSE(answer.resolve("1"));
  }
  EXPECT_EQ(responder->answers, std::vector<std::string>{"resolve null"});

  auto dropped = std::make_shared<CountingResponder>();
  { CallAnswer answer(dropped); }
  EXPECT_EQ(dropped->answers, std::vector<std::string>{"reject " + std::string(kDroppedCallText)});
}

}  // namespace
}  // namespace pdv::commands
