#pragma once
// Per-call timings of one benchmark, kept so that the report can use the
// median (robust against the odd slow call on a shared machine) and not only
// Google Benchmark's mean.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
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
    auto elapsed = measure(work);
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }

  // Times one call of `work` and keeps the time.
  template <class Work>
  Clock::duration measure(Work&& work) {
    auto begin = Clock::now();
    work();
    auto elapsed = Clock::now() - begin;
    add(elapsed);
    return elapsed;
  }

  double median_ns() const;
  double mean_ns() const;
  std::size_t size() const { return nanoseconds_.size(); }
  double last_seconds() const { return nanoseconds_.empty() ? 0 : static_cast<double>(nanoseconds_.back()) / 1e9; }

  // Sets the counters the report reads: median_ns, mean_ns, and
  // calls_per_second from the mean (a rate counts the slow calls too: a WAL
  // checkpoint now and then belongs to the rate of a stream of writes).
  void publish(benchmark::State& state, const std::string& prefix = "") const;

 private:
  std::vector<std::int64_t> nanoseconds_;
};

// The measured side and its baseline, taken in turns: each iteration runs one
// call of each, in an order that flips every iteration, so that both see the
// same machine at the same moment (the load of a shared machine changes from
// second to second). Each side is given a Samples and times the part of its
// call that counts with Samples::measure; anything else it does (making the
// call's input) is not timed. The measured side's counters are published
// under their plain names, the baseline's with the prefix "baseline_"; the
// iteration time Google Benchmark shows is the measured side's.
template <class Measured, class Baseline>
void run_paired(benchmark::State& state, Measured&& measured, Baseline&& baseline, std::size_t expected = 1024) {
  Samples measured_samples(expected);
  Samples baseline_samples(expected);
  bool baseline_first = false;
  for (auto _ : state) {
    if (baseline_first) baseline(baseline_samples);
    measured(measured_samples);
    if (!baseline_first) baseline(baseline_samples);
    baseline_first = !baseline_first;
    state.SetIterationTime(measured_samples.last_seconds());
  }
  measured_samples.publish(state);
  baseline_samples.publish(state, "baseline_");
}

}  // namespace pdv::bench
