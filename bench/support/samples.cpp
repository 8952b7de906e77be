/*
 * Reduces the kept call times to a median, a mean and a rate and publishes them as counters;
 * without samples all three are 0.
 */
#include "support/samples.hpp"

#include <algorithm>

namespace pdv::bench {

double Samples::median_ns() const {
  if (nanoseconds_.empty()) return 0;
  std::vector<std::int64_t> sorted = nanoseconds_;
  auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
  // Only the middle element lands in its sorted place, with nothing larger before it, so an even
  // count takes the largest of the front half as its partner: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
  std::nth_element(sorted.begin(), middle, sorted.end());
  if (sorted.size() % 2 == 1) return static_cast<double>(*middle);
  auto lower = *std::max_element(sorted.begin(), middle);
  return (static_cast<double>(lower) + static_cast<double>(*middle)) / 2;
}

double Samples::mean_ns() const {
  if (nanoseconds_.empty()) return 0;
  double total = 0;
  for (auto value : nanoseconds_) total += static_cast<double>(value);
  return total / static_cast<double>(nanoseconds_.size());
}

void Samples::publish(benchmark::State& state, const std::string& prefix) const {
  double mean = mean_ns();
  state.counters[prefix + "median_ns"] = benchmark::Counter(median_ns());
  state.counters[prefix + "mean_ns"] = benchmark::Counter(mean);
  // A mean of 2,000 ns gives 500,000 calls per second.
  state.counters[prefix + "calls_per_second"] = benchmark::Counter(mean > 0 ? 1e9 / mean : 0);
}

}  // namespace pdv::bench
