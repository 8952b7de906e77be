// The command round trip: dispatch_command (name match, argument decoding,
// the operation - on the caller's thread, as the store is free between calls,
// see RunsOn::caller_when_store_free - the result written as JSON, the answer
// through the responder) against calling the operation directly, for
// get_sync_status and enqueue_sync_event, the two taking turns on the same
// database (see run_paired). The figure is the difference of the two
// medians: the cost of the command path per call. The hand-off of an empty
// task is what a call pays on top when it has to go to a worker.
//
// The databases of this program live in /dev/shm: every enqueue commits, and
// the commit's fsync (the same on both sides, milliseconds with a jitter of
// hundreds of microseconds on disk) would drown a difference of tens of
// microseconds. The PRAGMAs, the key and the rows are those of the start-up.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "commands/command_services.hpp"
#include "commands/dispatcher.hpp"
#include "database/outbox.hpp"
#include "platform/private_origin.hpp"
#include "sample/sample_event.hpp"
#include "support/database_fixture.hpp"
#include "support/samples.hpp"

namespace pdv::bench {
namespace {

// The page's side of one call: the bench thread waits until the worker answers.
class WaitingResponder final : public platform::Responder {
 public:
  void resolve(std::string result_json) override { finish(std::move(result_json), true); }
  void reject(std::string message) override { finish(std::move(message), false); }

  // The answer's text; throws when the command failed.
  std::string wait() {
    std::unique_lock hold(mutex_);
    answered_.wait(hold, [&] { return done_; });
    if (!resolved_) throw std::runtime_error("the command failed: " + answer_);
    return answer_;
  }

 private:
  void finish(std::string answer, bool resolved) {
    {
      std::lock_guard hold(mutex_);
      answer_ = std::move(answer);
      resolved_ = resolved;
      done_ = true;
    }
    answered_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable answered_;
  bool done_ = false;
  bool resolved_ = false;
  std::string answer_;
};

platform::Invocation invocation(std::string command, nlohmann::json arguments, std::shared_ptr<AppState> state,
                                std::shared_ptr<WaitingResponder> responder) {
  platform::Invocation call;
  call.command = std::move(command);
  call.window_label = std::string(platform::kMainWindowLabel);
  call.page_url = std::string(platform::kEntryUrl);
  call.arguments = std::move(arguments);
  call.responder = std::move(responder);
  call.state = std::move(state);
  return call;
}

// Runs one call through the dispatcher and waits for its answer; only the
// dispatch and the wait are timed.
void time_dispatch(Samples& samples, platform::Invocation call, const std::shared_ptr<WaitingResponder>& responder) {
  samples.measure([&] {
    if (!commands::dispatch_command(std::move(call))) throw std::runtime_error("unknown command");
    benchmark::DoNotOptimize(responder->wait());
  });
}

// Some outbox rows, so the counters have something to count.
void fill_some_events(testing::StartedDatabase& database) {
  for (std::size_t i = 0; i < 200; ++i) {
    nlohmann::json arguments = sample_event_arguments(100'000 + i);
    auto stored = database::insert_sync_event(
        database.state(),
        database::SyncEventInput{arguments["eventId"], arguments["aggregateId"], arguments["aggregateType"],
                                 arguments["eventType"], arguments["payload"], arguments["tenantId"],
                                 arguments["companyId"], arguments["businessUnitId"], arguments["terminalId"],
                                 arguments["userId"], arguments["deviceId"], arguments["occurredAt"],
                                 arguments["createdAt"], arguments["idempotencyKey"]},
        std::nullopt);
    if (!stored) throw std::runtime_error(stored.error());
  }
}

void status(benchmark::State& state) {
  try {
    testing::StartedDatabase database;
    fill_some_events(database);
    run_paired(
        state,
        [&](Samples& samples) {
          auto responder = std::make_shared<WaitingResponder>();
          time_dispatch(samples,
                        invocation("get_sync_status", nlohmann::json::object(), database.shared_state(), responder),
                        responder);
        },
        [&](Samples& samples) {
          samples.measure([&] {
            auto counters = database::read_sync_status(database.state());
            if (!counters) throw std::runtime_error(counters.error());
            benchmark::DoNotOptimize(*counters);
          });
        },
        8192);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

// The arguments of the call at `index`: a sample event with ids of its own.
nlohmann::json enqueue_arguments(std::size_t index) {
  static const nlohmann::json sample = sample_event_arguments(0);
  static const std::string aggregate = sample_aggregate_text(0);
  nlohmann::json event = sample;
  event["eventId"] = sample_event_id(index);
  event["aggregateId"] = sample_sale_id(index);
  event["idempotencyKey"] = "sale-completed:" + sample_sale_id(index);
  return {{"event", std::move(event)}, {"aggregatePayloadJson", aggregate}};
}

void enqueue(benchmark::State& state) {
  try {
    testing::StartedDatabase database;
    std::size_t index = 0;
    run_paired(
        state,
        [&](Samples& samples) {
          auto responder = std::make_shared<WaitingResponder>();
          auto call = invocation("enqueue_sync_event", enqueue_arguments(index++), database.shared_state(), responder);
          time_dispatch(samples, std::move(call), responder);
        },
        [&](Samples& samples) {
          nlohmann::json arguments = enqueue_arguments(index++);
          nlohmann::json& e = arguments["event"];
          database::SyncEventInput input{e["eventId"],    e["aggregateId"], e["aggregateType"], e["eventType"],
                                         e["payload"],    e["tenantId"],    e["companyId"],     e["businessUnitId"],
                                         e["terminalId"], e["userId"],      e["deviceId"],      e["occurredAt"],
                                         e["createdAt"],  e["idempotencyKey"]};
          std::optional<std::string> aggregate = arguments["aggregatePayloadJson"].get<std::string>();
          samples.measure([&] {
            auto sequence = database::insert_sync_event(database.state(), std::move(input), std::move(aggregate));
            if (!sequence) throw std::runtime_error(sequence.error());
            benchmark::DoNotOptimize(*sequence);
          });
        },
        8192);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

// Not a figure of its own but the floor under both: an empty job through the
// same worker pool and the same kind of responder, against running it inline.
void handoff(benchmark::State& state) {
  try {
    auto& workers = commands::program_command_services().workers;
    run_paired(
        state,
        [&](Samples& samples) {
          auto responder = std::make_shared<WaitingResponder>();
          samples.measure([&] {
            workers.submit([responder] { responder->resolve("null"); });
            benchmark::DoNotOptimize(responder->wait());
          });
        },
        [&](Samples& samples) {
          auto responder = std::make_shared<WaitingResponder>();
          samples.measure([&] {
            responder->resolve("null");
            benchmark::DoNotOptimize(responder->wait());
          });
        },
        8192);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

BENCHMARK(handoff)->Name("command/worker_handoff")->Iterations(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(status)->Name("command/get_sync_status")->Iterations(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(enqueue)->Name("command/enqueue_sync_event")->Iterations(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pdv::bench

int main(int argc, char** argv) {
  // The temporary folders of the started databases (see the note at the top).
  setenv("TMPDIR", "/dev/shm", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
