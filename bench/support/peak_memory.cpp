/*
 * Measures how far a body of work pushes up resident memory by running it in a forked child and
 * sending two integers back over a pipe: the growth and whether the high-water mark was reset. The
 * body must call start() on its meter just before the work that counts, since growth is read as
 * soon as the body returns. The parent reads the answer, reaps the child and then judges the
 * result.
 */
#include "support/peak_memory.hpp"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string_view>

namespace pdv::bench {
namespace {

std::int64_t status_field_kib(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // The colon keeps a field from matching a longer name that begins with it. From "VmRSS:   1234
    // kB" stoll skips the blanks and stops at the unit, giving 1234.
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::stoll(line.substr(field.size() + 1));
    }
  }
  return -1;
}

}  // namespace

std::int64_t resident_kib() { return status_field_kib("VmRSS"); }
std::int64_t resident_peak_kib() { return status_field_kib("VmHWM"); }

void PeakMeter::start() {
  // Free heap inherited from the parent is still resident; handing it back
  // first makes the call's own allocations show as growth.
  malloc_trim(0);
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The stream buffers the write, so a refusal by the kernel shows in its state only after the
    // flush.
    clear.flush();
    reset_worked_ = static_cast<bool>(clear);
  }
  start_rss_kib_ = resident_kib();
}

std::int64_t PeakMeter::growth_kib() const {
  if (start_rss_kib_ < 0) return 0;
  return resident_peak_kib() - start_rss_kib_;
}

std::expected<std::int64_t, std::string> measure_peak_in_child(const std::function<void(PeakMeter&)>& body) {
  int channel[2];
  if (pipe(channel) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return std::unexpected(std::string("fork: ") + std::strerror(errno));
  if (child == 0) {
    close(channel[0]);
    // Starts out as a failure, so a body that throws sends -1 to the parent.
    std::int64_t answer[2] = {-1, 0};
    try {
      PeakMeter meter;
      body(meter);
      answer[0] = meter.growth_kib();
      answer[1] = meter.reset_worked() ? 1 : 0;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "peak memory child: %s\n", error.what());
    }
    [[maybe_unused]] auto written = write(channel[1], answer, sizeof answer);
    _exit(answer[0] < 0 ? 1 : 0);
  }
  // With its own write end closed, the parent's read ends when the child dies without answering,
  // instead of blocking forever.
  close(channel[1]);
  std::int64_t answer[2] = {-1, 0};
  auto got = read(channel[0], answer, sizeof answer);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != sizeof answer || answer[0] < 0) return std::unexpected(std::string("the measuring child failed"));
  if (answer[1] == 0) return std::unexpected(std::string("the kernel refused to reset the peak resident size"));
  return answer[0];
}

}  // namespace pdv::bench
