/*
 * Turns benchmark counters, keyed by benchmark name, into figures, goals with a verdict, and
 * report text. make_report looks up counters through one Builder, which records each figure it can
 * compute and lists the names of those it cannot. The optional figures it hands back then go to
 * judge, so a goal rests on the same numbers that are printed. format_report only reads the
 * finished Report and writes figures, unmeasured names, goals and a summary. A missing benchmark
 * therefore never stops the report; it shows up as "not measured".
 */
#include "report/figures.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <sstream>
#include <string_view>
#include <utility>

namespace pdv::bench {
namespace {

// Empty when either the benchmark or the counter is absent, so callers can treat a partial run as
// unmeasured. The contains check must come before the subscript, since the const operator[] of the
// JSON type may not be used with a missing key. A counter that is present but not a number makes
// get throw.
std::optional<double> counter(const Results& results, const std::string& benchmark, const char* name) {
  auto found = results.find(benchmark);
  if (found == results.end() || !found->second.contains(name)) return std::nullopt;
  return found->second[name].get<double>();
}

// Collects figures in call order, which is also the order they are printed in. It keeps only a
// reference to the results, so they must outlive it.
class Builder {
 public:
  explicit Builder(const Results& results) : results_(results) {}

  // value = measured counter / scale; ratio = measured / baseline.
  std::optional<Figure> pair(const std::string& name, const std::string& measured, const std::string& baseline,
                             const char* counter_name, double scale, const std::string& unit) {
    // Both counters are divided unscaled, so the scale affects the value alone. With 3,000,000 ns
    // measured, 2,000,000 ns as baseline and a scale of 1e6, the figure is 3 ms with a ratio of
    // 1.5. A zero baseline counts as missing, because no ratio can be formed from it.
    auto a = counter(results_, measured, counter_name);
    auto b = counter(results_, baseline, counter_name);
    if (!a || !b || *b == 0) return missing(name);
    return add({name, *a / scale, unit, *a / *b});
  }

  // How a measured value grows between two sizes, with the baseline's growth
  // between the same sizes as its ratio's denominator.
  std::optional<Figure> growth(const std::string& name, const std::string& small, const std::string& large,
                               const std::string& small_baseline, const std::string& large_baseline) {
    auto a = counter(results_, small, "median_ns");
    auto b = counter(results_, large, "median_ns");
    auto c = counter(results_, small_baseline, "median_ns");
    auto d = counter(results_, large_baseline, "median_ns");
    // The three values used as divisors must not be zero: both small sizes directly, and the large
    // baseline because it makes the baseline's growth the final divisor. For example, 50 ms
    // growing to 500 ms gives a value of 10; if the baseline grew 8 times, the ratio is 1.25.
    if (!a || !b || !c || !d || *a == 0 || *c == 0 || *d == 0) return missing(name);
    double measured = *b / *a;
    double baseline = *d / *c;
    return add({name, measured, "x", measured / baseline});
  }

  // A second counter of one benchmark, against its first: value = the
  // counter / scale; ratio = the counter / the other one.
  std::optional<Figure> share(const std::string& name, const std::string& benchmark, const char* counter_name,
                              const char* of_counter, double scale, const std::string& unit) {
    // Both counters come from the same entry, so no separate baseline entry is needed. Clearing
    // that takes 40 ms after a 200 ms save gives a value of 40 and a ratio of 0.2.
    auto a = counter(results_, benchmark, counter_name);
    auto b = counter(results_, benchmark, of_counter);
    if (!a || !b || *b == 0) return missing(name);
    return add({name, *a / scale, unit, *a / *b});
  }

  // The cost a path adds over calling the operation directly, at the median.
  std::optional<Figure> overhead(const std::string& name, const std::string& through, const std::string& direct) {
    // The medians are in nanoseconds, hence the division by 1000. For 65,000 ns through the path
    // and 40,000 ns directly, the value is 25 us and the ratio 1.625. The value goes negative when
    // the longer path happens to measure faster.
    auto a = counter(results_, through, "median_ns");
    auto b = counter(results_, direct, "median_ns");
    if (!a || !b || *b == 0) return missing(name);
    return add({name, (*a - *b) / 1000.0, "us per call", *a / *b});
  }

  // Moves the report out, so it has to come after the last figure has been added.
  Report take() { return std::move(report_); }
  Report& report() { return report_; }

 private:
  // Stores one copy and returns another, which lets make_report hold on to a figure for its goals.
  std::optional<Figure> add(Figure figure) {
    report_.figures.push_back(figure);
    return figure;
  }
  // Records the name for the report and returns an empty figure, which judge later turns into an
  // unmeasured goal.
  std::optional<Figure> missing(const std::string& name) {
    report_.not_measured.push_back(name);
    return std::nullopt;
  }

  const Results& results_;
  Report report_;
};

// Gives fewer decimals as values grow: 123.4 prints as 123, 12.34 as 12.3 and 1.234 as 1.23.
// Negative values fall to the last branch and get two decimals. Goals are tested on the unrounded
// value, so a ratio of 1.504 prints as 1.50 yet misses a limit of 1.5.
std::string number(double value) {
  char text[64];
  if (value >= 100) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else if (value >= 10) {
    std::snprintf(text, sizeof text, "%.1f", value);
  } else {
    std::snprintf(text, sizeof text, "%.2f", value);
  }
  return text;
}

// A goal starts as met and one failing figure is enough to miss it. use_ratio only selects what
// the detail text shows, so it must agree with the field that test reads, or the report would
// print one number and judge another.
Goal judge(std::string text, const std::vector<std::optional<Figure>>& figures, bool (*test)(const Figure&),
           bool use_ratio) {
  Goal goal{std::move(text), true, ""};
  for (const auto& figure : figures) {
    if (!figure) {
      // One unmeasured figure leaves the whole goal undecided, even if an earlier figure already
      // failed, and replaces the details gathered so far.
      goal.met.reset();
      goal.detail = "not measured";
      return goal;
    }
    if (!goal.detail.empty()) goal.detail += ", ";
    goal.detail += figure->name + " " + (use_ratio ? number(figure->ratio) + "x baseline"
                                                   : number(figure->value) + " " + figure->unit);
    // The loop goes on after a failure so that the detail names every figure of the goal.
    if (!test(*figure)) goal.met = false;
  }
  return goal;
}

}  // namespace

Report make_report(const Results& results) {
  Builder add(results);

  // Figure 1: saving the snapshot.
  std::optional<Figure> snapshot_100k;
  // These stay empty unless the loop below reaches the largest size and finds its counters.
  std::optional<Figure> snapshot_peak_100k;
  std::optional<Figure> snapshot_engine_100k;
  for (int products : {1'000, 10'000, 100'000}) {
    std::string size = "/products:" + std::to_string(products);
    std::string label = "snapshot_save " + std::to_string(products) + " products";
    // The "#baseline" and "#unencrypted" entries are made by bench_report.cpp, which strips those
    // prefixes from the counter names. So "baseline_median_ns" of a benchmark is read here as
    // "median_ns" of its "#baseline" entry.
    auto time = add.pair(label + " time", "snapshot_save" + size, "snapshot_save" + size + "#baseline", "median_ns", 1e6, "ms");
    auto peak = add.pair(label + " peak memory", "snapshot_save" + size, "snapshot_save" + size + "#baseline",
                         "peak_kib", 1024, "MiB");
    // The same rows through plain statements on an unencrypted database with
    // no memory security: the engine's own limit.
    auto engine = add.pair(label + " time against the unencrypted engine", "snapshot_save" + size,
                           "snapshot_save" + size + "#unencrypted", "median_ns", 1e6, "ms");
    // The command answers once the new snapshot is in place; the replaced
    // rows are deleted after its answer, against the time to the answer.
    add.share(label + " replaced rows cleared after the answer", "snapshot_save" + size, "clear_median_ns",
              "median_ns", 1e6, "ms");
    // Goals are set for the largest size only; the smaller sizes are just reported.
    if (products == 100'000) {
      snapshot_100k = time;
      snapshot_peak_100k = peak;
      snapshot_engine_100k = engine;
    }
  }
  // The answers of two quick commands while a 100 000-product save runs,
  // against the same calls on the idle store just before it.
  std::vector<std::optional<Figure>> answers_p99;
  for (const auto& [command, prefix] : {std::pair{"get_sync_status", "status_"}, std::pair{"enqueue_sync_event", "enqueue_"}}) {
    const std::string bench = "snapshot_answers/products:100000";
    for (const char* statistic : {"median", "p99", "max"}) {
      // The baseline is the same command on the idle store.
      auto figure = add.pair(std::string(command) + " answer during a 100000-product save, " + statistic, bench,
                             bench + "#baseline", (std::string(prefix) + statistic + "_ns").c_str(), 1e6, "ms");
      // The comparison goes through string_view because comparing two char pointers would compare
      // addresses, not text.
      if (std::string_view(statistic) == "p99") answers_p99.push_back(figure);
    }
  }
  add.share("snapshot save while the store answers: replaced rows cleared after the answer",
            "snapshot_answers/products:100000", "clear_median_ns", "median_ns", 1e6, "ms");

  auto snapshot_growth =
      add.growth("snapshot_save growth 10000 to 100000 products", "snapshot_save/products:10000",
                 "snapshot_save/products:100000", "snapshot_save/products:10000#baseline",
                 "snapshot_save/products:100000#baseline");

  // Figure 2: events taken in one by one.
  auto enqueue = add.pair("enqueue_sync_event rate", "enqueue", "enqueue#baseline", "calls_per_second", 1,
                          "events/s");

  // Figure 3: the due list.
  auto due_small = add.pair("get_due_sync_events 1000 events", "due_list/events:1000", "due_list/events:1000#baseline",
                            "median_ns", 1e3, "us");
  auto due_large = add.pair("get_due_sync_events 100000 events", "due_list/events:100000",
                            "due_list/events:100000#baseline", "median_ns", 1e3, "us");
  auto due_growth = add.growth("get_due_sync_events growth 1000 to 100000 events", "due_list/events:1000",
                               "due_list/events:100000", "due_list/events:1000#baseline",
                               "due_list/events:100000#baseline");

  // Figure 4: the command round trip.
  auto status_overhead = add.overhead("dispatch get_sync_status overhead", "command/get_sync_status",
                                      "command/get_sync_status#baseline");
  auto enqueue_overhead = add.overhead("dispatch enqueue_sync_event overhead",
                                       "command/enqueue_sync_event", "command/enqueue_sync_event#baseline");

  // What the two overheads stand on: one empty task through the worker pool.
  add.overhead("worker pool handoff of an empty task", "command/worker_handoff", "command/worker_handoff#baseline");

  // Figure 5: the manager-PIN check (no goal of its own).
  add.pair("verify_administrative_pin 1 approver", "pin/approvers:1", "pin/approvers:1#baseline", "median_ns", 1e6,
           "ms per check");
  add.pair("verify_administrative_pin 20 approvers", "pin/approvers:20", "pin/approvers:20#baseline", "median_ns", 1e6,
           "ms per check");

  // Figure 6: a long day at the till (bench/longday), the last sample against
  // the one at sale 100, after the warm-up.
  int longday_last = 0;
  // Takes the highest sale number by value, because in text order "1000" comes before "200". What
  // follows the prefix must begin with a number, or stoi throws.
  for (const auto& [name, entry] : results) {
    constexpr std::string_view prefix = "longday_sale_time/sale:";
    if (name.starts_with(prefix)) longday_last = std::max(longday_last, std::stoi(name.substr(prefix.size())));
  }
  // The sale time entries decide the last sale for the memory figures too, so a memory series
  // without that sale is reported as not measured. With no sale time entry at all the number stays
  // 0, and the sale time lookup finds nothing.
  const std::string longday_at = "/sale:" + std::to_string(longday_last);
  const std::string longday_label =
      (longday_last > 0 ? " at sale " + std::to_string(longday_last) : std::string(" at the last sale")) +
      " (ratio against sale 100)";
  auto longday_program = add.pair("long day program resident memory" + longday_label,
                                  "longday_program_rss" + longday_at, "longday_program_rss/sale:100", "value", 1024,
                                  "MiB");
  auto longday_page = add.pair("long day page process resident memory" + longday_label,
                               "longday_page_rss" + longday_at, "longday_page_rss/sale:100", "value", 1024, "MiB");
  auto longday_sale = add.pair("long day median sale time" + longday_label, "longday_sale_time" + longday_at,
                               "longday_sale_time/sale:100", "value", 1, "ms");

  Report report = add.take();
  report.goals.push_back(judge("snapshot save within 1.5x of its baseline at 100000 products", {snapshot_100k},
                               [](const Figure& f) { return f.ratio <= 1.5; }, true));
  // A ratio, not an absolute time: on a shared machine the time moves with
  // the load, the ratio against the engine measured beside it much less.
  report.goals.push_back(judge("snapshot save at most 2x the unencrypted engine at 100000 products",
                               {snapshot_engine_100k}, [](const Figure& f) { return f.ratio <= 2; }, true));
  // Tests the value in milliseconds, not the ratio to the idle store, and both commands must pass.
  report.goals.push_back(judge("get_sync_status and enqueue_sync_event answer within 50 ms at the 99th percentile "
                               "while a 100000-product snapshot save runs",
                               answers_p99, [](const Figure& f) { return f.value <= 50; }, false));
  report.goals.push_back(judge("snapshot save peak memory within 1.2x of its baseline at 100000 products",
                               {snapshot_peak_100k}, [](const Figure& f) { return f.ratio <= 1.2; }, true));
  // Tests the store's own growth, not its growth relative to the baseline's.
  report.goals.push_back(judge("snapshot save grows linearly (10x the products, at most 11x the time)",
                               {snapshot_growth}, [](const Figure& f) { return f.value <= 11; }, false));
  // This figure is a rate, where higher is better, so the limit is a minimum.
  report.goals.push_back(judge("enqueue at least 0.8x of the baseline's rate", {enqueue},
                               [](const Figure& f) { return f.ratio >= 0.8; }, true));
  report.goals.push_back(judge("due list within 1.5x of its baseline", {due_small, due_large},
                               [](const Figure& f) { return f.ratio <= 1.5; }, true));
  report.goals.push_back(judge("due list at most 2x slower on the 100x larger outbox", {due_growth},
                               [](const Figure& f) { return f.value <= 2; }, false));
  report.goals.push_back(judge("command overhead under 50 us per call at the median",
                               {status_overhead, enqueue_overhead}, [](const Figure& f) { return f.value < 50; },
                               false));
  report.goals.push_back(judge("long day: resident memory of the program and of its page process at the last sale "
                               "within 1.15x of sale 100",
                               {longday_program, longday_page}, [](const Figure& f) { return f.ratio <= 1.15; }, true));
  report.goals.push_back(judge("long day: median sale time at the last sale within 1.2x of sale 100", {longday_sale},
                               [](const Figure& f) { return f.ratio <= 1.2; }, true));
  return report;
}

std::string format_report(const Report& report) {
  std::ostringstream out;
  for (const Figure& figure : report.figures) {
    out << figure.name << ": " << number(figure.value) << " " << figure.unit << " (ratio " << number(figure.ratio)
        << " against baseline)\n";
  }
  for (const std::string& name : report.not_measured) out << name << ": not measured\n";

  int met = 0;
  int judged = 0;
  std::string missed;
  std::string unmeasured;
  for (const Goal& goal : report.goals) {
    // An empty verdict has to be ruled out before it is dereferenced.
    const char* verdict = !goal.met ? "NOT MEASURED" : *goal.met ? "met" : "MISSED";
    out << "goal: " << goal.text << ": " << verdict << " (" << goal.detail << ")\n";
    if (!goal.met) {
      unmeasured += (unmeasured.empty() ? "" : "; ") + goal.text;
      continue;
    }
    ++judged;
    if (*goal.met) {
      ++met;
    } else {
      missed += (missed.empty() ? "" : "; ") + goal.text;
    }
  }
  // Unmeasured goals still count in the total: with 11 goals, 9 met, one missed and one
  // unmeasured, the line reads "9 of 11 goals met" and then names the other two.
  out << "summary: " << met << " of " << report.goals.size() << " goals met";
  if (!missed.empty()) out << "; missed: " << missed;
  if (!unmeasured.empty()) out << "; not measured: " << unmeasured;
  out << "\n";
  return out.str();
}

}  // namespace pdv::bench
