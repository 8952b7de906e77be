#pragma once
// Per-call timings of one benchmark, kept so that the report can use the
// median (robust against the odd slow call on a shared machine) and not only
// Google Benchmark's mean.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace pdv::bench {

class Samples {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Samples(std::size_t expected = 1024) { nanoseconds_.reserve(expected); }

  void add(Clock::duration elapsed) {
    nanoseconds_.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
  }

  // Times one call of `work`, tells Google Benchmark the same time (the
  // benchmarks use manual time), and keeps it.
  template <class Work>
  void time(benchmark::State& state, Work&& work) {
    auto begin = Clock::now();
    work();
    auto elapsed = Clock::now() - begin;
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    add(elapsed);
  }

  double median_ns() const;
  double mean_ns() const;
  std::size_t size() const { return nanoseconds_.size(); }

  // Sets the counters the report reads: median_ns, mean_ns, and
  // calls_per_second from the mean (a rate counts the slow calls too: a WAL
  // checkpoint now and then belongs to the rate of a stream of writes).
  void publish(benchmark::State& state) const;

 private:
  std::vector<std::int64_t> nanoseconds_;
};

}  // namespace pdv::bench
