#pragma once
// Peak memory of one call, measured in a child process so that nothing the
// benchmark program did before (other figures, earlier iterations) counts.
//
// The child is forked, prepares what the call needs, then marks the start:
// free heap is handed back to the system (malloc_trim), its resident size is
// read (VmRSS) and the kernel's high-water mark is reset (writing 5 to
// /proc/self/clear_refs). After the call the high-water mark
// (VmHWM) is read again. The figure is the growth of the peak resident size
// over the resident size at the start, in KiB: the most memory the call held
// at once, as the operating system saw it.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace pdv::bench {

class PeakMeter {
 public:
  void start();
  // KiB above the resident size at start(); 0 when start() was not called.
  std::int64_t growth_kib() const;
  bool reset_worked() const { return reset_worked_; }

 private:
  std::int64_t start_rss_kib_ = -1;
  bool reset_worked_ = false;
};

// Runs `body` in a forked child and gives its meter's growth in KiB. The
// child must not touch database connections of the parent: `body` opens its
// own. The child ends with _exit, so nothing of the parent is torn down twice.
std::expected<std::int64_t, std::string> measure_peak_in_child(const std::function<void(PeakMeter&)>& body);

// Resident size and its high-water mark of this process, from /proc/self/status.
std::int64_t resident_kib();
std::int64_t resident_peak_kib();

}  // namespace pdv::bench
