#pragma once
// The figures of the benchmark report, computed from the programs' JSON
// reports: each a value, a unit and its ratio against the baseline measured
// in the same run, and the goals they are held to.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pdv::bench {

// Benchmark name -> its entry of a Google Benchmark JSON report (counters
// such as median_ns are members of the entry).
using Results = std::map<std::string, nlohmann::json>;

struct Figure {
  std::string name;
  double value = 0;
  std::string unit;
  double ratio = 0;  // against the baseline of the same run
};

struct Goal {
  std::string text;
  std::optional<bool> met;  // empty when a figure it needs was not measured
  std::string detail;       // the figures it was judged on
};

struct Report {
  std::vector<Figure> figures;
  std::vector<std::string> not_measured;
  std::vector<Goal> goals;
};

Report make_report(const Results& results);

// "name: value unit (ratio R against baseline)", one line per figure, then
// the goals and the summary line.
std::string format_report(const Report& report);

}  // namespace pdv::bench
