// The outbox: events taken in one by one (each in its own transaction, as
// the page calls enqueue_sync_event), and the due list with limit 50 on an
// outbox of 1 000 and of 100 000 events of which a tenth is due. Each against
// the same work written by hand on raw SQLCipher, on a database of its own,
// the two sides taking turns (see run_paired).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "baseline/outbox_baseline.hpp"
#include "database/outbox.hpp"
#include "sample/sample_event.hpp"
#include "support/database_fixture.hpp"
#include "support/samples.hpp"


namespace pdv::bench {
namespace {

// A hundred distinct sale events; each call takes one with fresh ids.
const std::vector<nlohmann::json>& event_arguments() {
  static const std::vector<nlohmann::json> events = [] {
    std::vector<nlohmann::json> made;
    for (std::size_t i = 0; i < 100; ++i) made.push_back(sample_event_arguments(i));
    return made;
  }();
  return events;
}

// The call's own event: the sample of its index with ids of its own.
EventRecord numbered_event(std::size_t index) {
  EventRecord event = event_record_from_arguments(event_arguments()[index % event_arguments().size()]);
  event.event_id = sample_event_id(index);
  event.idempotency_key = "sale-completed:" + sample_sale_id(index);
  event.aggregate_id = sample_sale_id(index);
  return event;
}

const std::string& aggregate_text() {
  static const std::string text = sample_aggregate_text(0);
  return text;
}

database::SyncEventInput store_input(EventRecord event) {
  return database::SyncEventInput{
      std::move(event.event_id),   std::move(event.aggregate_id), std::move(event.aggregate_type),
      std::move(event.event_type), std::move(event.payload),      std::move(event.tenant_id),
      std::move(event.company_id), std::move(event.business_unit_id), std::move(event.terminal_id),
      std::move(event.user_id),    std::move(event.device_id),    std::move(event.occurred_at),
      std::move(event.created_at), std::move(event.idempotency_key)};
}

void enqueue(benchmark::State& state) {
  try {
    testing::StartedDatabase store_database;
    testing::StartedDatabase baseline_database;
    EnqueueByHand intake(baseline_database.connection().handle());
    std::size_t store_index = 0;
    std::size_t baseline_index = 0;
    run_paired(
        state,
        [&](Samples& samples) {
          database::SyncEventInput input = store_input(numbered_event(store_index++));
          std::optional<std::string> aggregate = aggregate_text();
          samples.measure([&] {
            auto sequence = database::insert_sync_event(store_database.state(), std::move(input), std::move(aggregate));
            if (!sequence) throw std::runtime_error(sequence.error());
            benchmark::DoNotOptimize(*sequence);
          });
        },
        [&](Samples& samples) {
          EventRecord event = numbered_event(baseline_index++);
          samples.measure([&] { benchmark::DoNotOptimize(intake.enqueue(event, aggregate_text())); });
        },
        4096);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

void due_list(benchmark::State& state) {
  try {
    const auto events = static_cast<std::size_t>(state.range(0));
    testing::StartedDatabase store_database;
    testing::StartedDatabase baseline_database;
    fill_outbox(store_database.connection().handle(), events);
    fill_outbox(baseline_database.connection().handle(), events);
    DueListByHand due(baseline_database.connection().handle());
    run_paired(
        state,
        [&](Samples& samples) {
          samples.measure([&] {
            auto listed = database::read_due_sync_events(store_database.state(), 50);
            if (!listed) throw std::runtime_error(listed.error());
            if (listed->size() != 50) throw std::runtime_error("the due list is short");
            benchmark::DoNotOptimize(*listed);
          });
        },
        [&](Samples& samples) {
          samples.measure([&] {
            auto rows = due.read(50);
            if (rows.size() != 50) throw std::runtime_error("the due list is short");
            benchmark::DoNotOptimize(rows);
          });
        },
        4096);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

BENCHMARK(enqueue)->Iterations(1500)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(due_list)->ArgName("events")->Arg(1'000)->Arg(100'000)->Iterations(400)->UseManualTime()->Unit(
    benchmark::kMicrosecond);

}  // namespace
}  // namespace pdv::bench

BENCHMARK_MAIN();
