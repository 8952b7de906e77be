#pragma once
// Wall-clock time since the Unix epoch; injectable so lockouts and archive ids are testable.

#include <cstdint>

namespace pdv::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t unix_seconds() const = 0;
  virtual std::int64_t unix_milliseconds() const = 0;
};

Clock& system_clock();

}  // namespace pdv::platform
