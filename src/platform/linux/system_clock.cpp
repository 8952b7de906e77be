/*
 * Gives the wall-clock time since the Unix epoch from one shared static clock, cut to whole units:
 * 1999 ms reads as 1 second.
 */
#include "platform/clock.hpp"

#include <chrono>

namespace pdv::platform {
namespace {

class WallClock final : public Clock {
 public:
  std::int64_t unix_seconds() const override {
    using namespace std::chrono;
    // Name lookup before `::` skips functions, so this is the std::chrono clock, not the function
    // below.
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  }
  std::int64_t unix_milliseconds() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
};

}  // namespace

Clock& system_clock() {
  static WallClock clock;
  return clock;
}

}  // namespace pdv::platform
