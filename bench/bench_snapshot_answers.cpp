// How long the page waits for get_sync_status and enqueue_sync_event while a
// 100 000-product snapshot save runs, against the same calls on an idle store,
// in one run on one started database (on disk, as the program keeps it).
//
// Two callers, one per command, each make a call every 20 ms through the
// program's dispatcher and wait for its answer, first for a few seconds on an
// idle store, then for as long as a save_sync_snapshot, made through the same
// dispatcher, runs. The database already holds the same snapshot, as on a
// terminal after its first save. Figures: the median, the 99th percentile
// and the longest answer of each command during the save (its counters) and
// idle (its baseline's), the save's own time (to its answer), and the time
// after the answer until the replaced rows are deleted (clear_median_ns),
// during which the calls count as during the save too.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/dispatcher.hpp"
#include "platform/private_origin.hpp"
#include "sample/sample_event.hpp"
#include "sample/sample_snapshot.hpp"
#include "support/database_fixture.hpp"
#include "support/snapshot_store.hpp"

namespace pdv::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kCallEvery = std::chrono::milliseconds(20);
constexpr auto kIdleFor = std::chrono::seconds(4);

class WaitingResponder final : public platform::Responder {
 public:
  void resolve(std::string) override { finish(true); }
  void reject(std::string message) override {
    message_ = std::move(message);
    finish(false);
  }
  void wait() {
    std::unique_lock hold(mutex_);
    answered_.wait(hold, [&] { return done_; });
    if (!resolved_) throw std::runtime_error("the command failed: " + message_);
  }

 private:
  void finish(bool resolved) {
    {
      std::lock_guard hold(mutex_);
      resolved_ = resolved;
      done_ = true;
    }
    answered_.notify_one();
  }
  std::mutex mutex_;
  std::condition_variable answered_;
  bool done_ = false;
  bool resolved_ = false;
  std::string message_;
};

// One call through the program's dispatcher, from the call to its answer.
Clock::duration call(const std::string& command, nlohmann::json arguments, const std::shared_ptr<AppState>& state) {
  auto responder = std::make_shared<WaitingResponder>();
  platform::Invocation invocation;
  invocation.command = command;
  invocation.window_label = std::string(platform::kMainWindowLabel);
  invocation.page_url = std::string(platform::kEntryUrl);
  invocation.arguments = std::move(arguments);
  invocation.responder = responder;
  invocation.state = state;
  const auto begin = Clock::now();
  if (!commands::dispatch_command(std::move(invocation))) throw std::runtime_error("unknown command " + command);
  responder->wait();
  return Clock::now() - begin;
}

nlohmann::json enqueue_arguments(std::size_t index) {
  nlohmann::json event = sample_event_arguments(index);
  return {{"event", std::move(event)}, {"aggregatePayloadJson", sample_aggregate_text(index)}};
}

struct Answers {
  std::vector<double> idle_ns;
  std::vector<double> during_ns;
};

// A caller making one call every 20 ms until told to stop; each answer time
// goes to the idle or the during-save list by when its call was made.
class Caller {
 public:
  Caller(std::string command, std::shared_ptr<AppState> state, const std::atomic<int>& phase)
      : command_(std::move(command)), state_(std::move(state)), phase_(phase) {
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  }
  Answers stop() {
    thread_.request_stop();
    thread_.join();
    return std::move(answers_);
  }

 private:
  void run(std::stop_token stop) {
    auto next = Clock::now();
    std::size_t index = 1'000'000 * (command_ == "enqueue_sync_event" ? 1 : 2);
    while (!stop.stop_requested()) {
      std::this_thread::sleep_until(next);
      next += kCallEvery;
      const int phase = phase_.load();
      nlohmann::json arguments =
          command_ == "enqueue_sync_event" ? enqueue_arguments(index++) : nlohmann::json::object();
      const double ns = static_cast<double>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(call(command_, std::move(arguments), state_)).count());
      if (phase == 1) answers_.idle_ns.push_back(ns);
      if (phase == 2) answers_.during_ns.push_back(ns);  // made during the save, whenever answered
      if (Clock::now() > next) next = Clock::now();
    }
  }

  std::string command_;
  std::shared_ptr<AppState> state_;
  const std::atomic<int>& phase_;
  Answers answers_;
  std::jthread thread_;
};

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(fraction * (values.size() - 1) + 0.5));
  return values[at];
}

void publish(benchmark::State& state, const std::string& prefix, const Answers& answers) {
  for (const auto& [side, values] : {std::pair{"", &answers.during_ns}, std::pair{"baseline_", &answers.idle_ns}}) {
    state.counters[side + prefix + "median_ns"] = percentile(*values, 0.5);
    state.counters[side + prefix + "p99_ns"] = percentile(*values, 0.99);
    state.counters[side + prefix + "max_ns"] = percentile(*values, 1.0);
    state.counters[side + prefix + "calls"] = static_cast<double>(values->size());
  }
}

void answers_during_save(benchmark::State& state) {
  try {
    SampleSnapshotShape shape;
    shape.products = 100'000;
    const std::string payload = make_sample_snapshot_json(shape);
    testing::StartedDatabase database;
    if (auto saved = save_and_clear_snapshot(database.state(), std::string(kSampleTerminalId), payload); !saved) {
      throw std::runtime_error(saved.error());
    }
    const nlohmann::json save_arguments{{"terminalId", kSampleTerminalId}, {"payloadJson", payload}};
    for (auto _ : state) {
      std::atomic<int> phase{1};
      Caller status("get_sync_status", database.shared_state(), phase);
      Caller enqueue("enqueue_sync_event", database.shared_state(), phase);
      std::this_thread::sleep_for(kIdleFor);
      phase = 2;
      const Clock::duration save = call("save_sync_snapshot", save_arguments, database.shared_state());
      // The command answers once the new snapshot is in place and deletes
      // the replaced rows after; the calls made meanwhile count as during
      // the save. The save's turn is free once they are gone.
      const auto answered = Clock::now();
      { std::lock_guard cleared(database.state().snapshot_save_turn()); }
      const Clock::duration clear = Clock::now() - answered;
      phase = 3;
      publish(state, "status_", status.stop());
      publish(state, "enqueue_", enqueue.stop());
      state.SetIterationTime(std::chrono::duration<double>(save).count());
      state.counters["median_ns"] = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(save).count());
      state.counters["clear_median_ns"] =
          static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(clear).count());
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

BENCHMARK(answers_during_save)
    ->Name("snapshot_answers/products:100000")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pdv::bench

BENCHMARK_MAIN();
