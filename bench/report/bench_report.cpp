// Reads the JSON reports that bench/run had the benchmark programs write and
// prints the figures, the goals and one summary line.

#include <fstream>
#include <iostream>
#include <map>
#include <regex>

#include "report/figures.hpp"

int main(int argc, char** argv) {
  pdv::bench::Results results;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i]);
    if (!in) {
      std::cerr << "bench_report: cannot read " << argv[i] << "\n";
      return 2;
    }
    nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    if (report.is_discarded() || !report.contains("benchmarks")) {
      std::cerr << "bench_report: " << argv[i] << " is not a benchmark report\n";
      return 2;
    }
    for (const auto& entry : report["benchmarks"]) {
      if (entry.value("run_type", "iteration") != "iteration") continue;
      if (entry.contains("error_occurred") && entry["error_occurred"].get<bool>()) {
        std::cerr << "bench_report: " << entry.value("name", "?") << " failed: " << entry.value("error_message", "")
                  << "\n";
        continue;
      }
      // "due_list/events:1000/iterations:300/manual_time" -> "due_list/events:1000"
      static const std::regex run_settings("/(iterations:[0-9]+|manual_time|real_time)");
      std::string name = std::regex_replace(entry.value("name", ""), run_settings, "");
      // A paired benchmark carries its baseline's counters as "baseline_{counter}",
      // and a second baseline's, where it has one, as "unencrypted_{counter}".
      nlohmann::json measured = entry;
      std::map<std::string, nlohmann::json> sides;
      for (const auto& [key, value] : entry.items()) {
        for (std::string side : {"baseline", "unencrypted"}) {
          if (key.starts_with(side + "_")) {
            sides[side][key.substr(side.size() + 1)] = value;
            measured.erase(key);
          }
        }
      }
      results[name] = measured;
      for (const auto& [side, counters] : sides) results[name + "#" + side] = counters;
    }
  }
  std::cout << pdv::bench::format_report(pdv::bench::make_report(results));
  return 0;
}
