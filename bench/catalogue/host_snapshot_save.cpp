// The host's own save of a snapshot text, the floor the window's figures are
// held against: each round starts an encrypted database as the start-up hook
// leaves it, saves the text (the first save of a new terminal), then saves it
// again over itself (every later save, as a refresh does). A save is timed to
// the new snapshot in place, when the command answers; the replaced rows,
// deleted after the answer, are timed apart. Prints one JSON line:
//   {"first":[ms, ...],"replace":[ms, ...],"clear":[ms, ...]}
//   bench_host_snapshot_save <file> <terminal id> [rounds]

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "database/sync_snapshot.hpp"
#include "support/database_fixture.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point begin) {
  return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "bench_host_snapshot_save: " << message << "\n";
  std::exit(1);
}

// Saves `text`, times it to the answer and the clearing after it.
std::pair<double, double> save_timed(pdv::testing::StartedDatabase& database, const std::string& terminal_id,
                                     const std::string& text) {
  auto begin = Clock::now();
  auto replaced = pdv::database::replace_sync_snapshot(database.state(), terminal_id, text);
  double answered = milliseconds_since(begin);
  if (!replaced) fail(replaced.error());
  begin = Clock::now();
  if (auto cleared = replaced->clear(); !cleared) fail(cleared.error());
  return {answered, milliseconds_since(begin)};
}

std::string list(const std::vector<double>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
  return text + "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_host_snapshot_save <file> <terminal id> [rounds]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::cerr << "bench_host_snapshot_save: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string terminal_id = argv[2];
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  std::vector<double> first;
  std::vector<double> replace;
  std::vector<double> clear;
  for (int round = 0; round < rounds; ++round) {
    pdv::testing::StartedDatabase database;
    first.push_back(save_timed(database, terminal_id, text).first);
    auto [answered, cleared] = save_timed(database, terminal_id, text);
    replace.push_back(answered);
    clear.push_back(cleared);
  }
  std::cout << "{\"first\":" << list(first) << ",\"replace\":" << list(replace) << ",\"clear\":" << list(clear)
            << "}\n";
  return 0;
}
