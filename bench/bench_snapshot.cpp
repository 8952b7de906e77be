// Saving the offline snapshot: the store's save against parsing the same text
// and writing the same rows by hand, at 1 000, 10 000 and 100 000 products
// (5 000 customers and 50 users with PIN hashes each time).
//
// The store and the baseline each have their own started database and save
// in turns (see run_paired). The unencrypted engine saves right after each
// store save, in a child process forked before any encrypted database is
// opened: SQLCipher's memory security holds for a whole process once on. Each measured save replaces a full set of rows
// (the database already holds the same snapshot), as every save after the
// first does on a terminal. Peak memory is measured separately, in a forked
// child per side, around the first save into a fresh database.
//
// The store's figure is the time until the new snapshot is in place, when
// the command answers; the replaced rows are deleted after that, timed apart
// (clear_*).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>

#include "baseline/snapshot_baseline.hpp"
#include "database/connection.hpp"
#include "database/schema.hpp"
#include "database/schema_scripts.hpp"
#include "database/sync_snapshot.hpp"
#include "sample/sample_snapshot.hpp"
#include "support/child_worker.hpp"
#include "support/database_fixture.hpp"
#include "support/peak_memory.hpp"
#include "support/samples.hpp"
#include "support/snapshot_store.hpp"


namespace pdv::bench {
namespace {

const std::string& snapshot_text(std::size_t products) {
  static std::map<std::size_t, std::string> texts;
  auto found = texts.find(products);
  if (found == texts.end()) {
    SampleSnapshotShape shape;
    shape.products = products;
    found = texts.emplace(products, make_sample_snapshot_json(shape)).first;
  }
  return found->second;
}

using SaveFunction = void (*)(testing::StartedDatabase& database, const std::string& payload);

void save_by_hand(testing::StartedDatabase& database, const std::string& payload) {
  save_snapshot_by_hand(database.connection().handle(), kSampleTerminalId, payload);
}

void save_with_store(testing::StartedDatabase& database, const std::string& payload) {
  auto saved = save_and_clear_snapshot(database.state(), std::string(kSampleTerminalId), payload);
  if (!saved) throw std::runtime_error(saved.error());
}

// The engine's own limit: the same SQLite build and the same tables and
// indexes, but no key, no memory security, and the same statements and
// settings as the hand-written save.
class UnencryptedDatabase {
 public:
  UnencryptedDatabase() {
    auto opened = database::Connection::open(folder_.path() / "plain.sqlite3");
    if (!opened) throw std::runtime_error(opened.error());
    connection_ = std::move(*opened);
    if (auto schema = database::apply_schema(connection_); !schema) throw std::runtime_error(schema.error());
    for (const database::SchemaScript& migration : database::migration_scripts()) {
      auto applied = database::apply_migration(connection_, migration.version, migration.text);
      if (!applied) throw std::runtime_error(applied.error());
    }
  }
  void save(const std::string& payload) { save_snapshot_by_hand(connection_.handle(), kSampleTerminalId, payload); }

 private:
  testing::TemporaryFolder folder_;
  database::Connection connection_;
};

// The child's job: one timed save of the snapshot of `products` products, in
// nanoseconds. The first request for a size makes its database and fills it
// with one save that is not timed, as the other two sides do.
ChildWorker::Job unencrypted_save_job() {
  auto databases = std::make_shared<std::map<std::uint64_t, std::unique_ptr<UnencryptedDatabase>>>();
  return [databases](std::uint64_t products) -> std::int64_t {
    const std::string& payload = snapshot_text(products);
    auto& database = (*databases)[products];
    if (!database) {
      database = std::make_unique<UnencryptedDatabase>();
      database->save(payload);
    }
    const auto begin = std::chrono::steady_clock::now();
    database->save(payload);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin).count();
  };
}

std::int64_t peak_of(SaveFunction save, const std::string& payload) {
  auto peak = measure_peak_in_child([&](PeakMeter& meter) {
    testing::StartedDatabase fresh;
    meter.start();
    save(fresh, payload);
  });
  if (!peak) throw std::runtime_error(peak.error());
  return *peak;
}

void run_save(benchmark::State& state, std::size_t products, ChildWorker& unencrypted_engine) {
  const std::string& payload = snapshot_text(products);
  try {
    testing::StartedDatabase store_database;
    testing::StartedDatabase baseline_database;
    save_with_store(store_database, payload);
    save_by_hand(baseline_database, payload);
    (void)unencrypted_engine.ask(products);
    Samples unencrypted(16);
    Samples cleared(16);
    run_paired(
        state,
        [&](Samples& samples) {
          // Timed until the new snapshot is in place, when the command
          // answers; the replaced rows are cleared after that, as the
          // command clears them (bench_snapshot_answers times the store's
          // answers meanwhile).
          std::optional<database::ReplacedSnapshot> replaced;
          samples.measure([&] {
            auto saved = database::replace_sync_snapshot(store_database.state(), std::string(kSampleTerminalId), payload);
            if (!saved) throw std::runtime_error(saved.error());
            replaced.emplace(std::move(*saved));
          });
          const auto clearing = std::chrono::steady_clock::now();
          (void)replaced->clear();
          cleared.add(std::chrono::steady_clock::now() - clearing);
          unencrypted.add(std::chrono::nanoseconds(unencrypted_engine.ask(products)));
        },
        [&](Samples& samples) { samples.measure([&] { save_by_hand(baseline_database, payload); }); }, 16);
    unencrypted.publish(state, "unencrypted_");
    cleared.publish(state, "clear_");

    state.counters["peak_kib"] = benchmark::Counter(static_cast<double>(peak_of(&save_with_store, payload)));
    state.counters["baseline_peak_kib"] = benchmark::Counter(static_cast<double>(peak_of(&save_by_hand, payload)));
    state.counters["payload_kib"] = benchmark::Counter(static_cast<double>(payload.size()) / 1024.0);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

void register_size(std::size_t products, int iterations, ChildWorker& unencrypted_engine) {
  benchmark::RegisterBenchmark(("snapshot_save/products:" + std::to_string(products)).c_str(),
                               [products, &unencrypted_engine](benchmark::State& state) {
                                 run_save(state, products, unencrypted_engine);
                               })
      ->Iterations(iterations)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace pdv::bench

int main(int argc, char** argv) {
  // Forked first, before this process opens any encrypted database.
  pdv::bench::ChildWorker unencrypted_engine(pdv::bench::unencrypted_save_job());
  pdv::bench::register_size(1'000, 10, unencrypted_engine);
  pdv::bench::register_size(10'000, 5, unencrypted_engine);
  pdv::bench::register_size(100'000, 2, unencrypted_engine);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
