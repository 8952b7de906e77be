#pragma once
// Source of random bytes; the system generator in the program, injectable in tests.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace pdv::platform {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual std::expected<void, std::string> fill(std::span<std::uint8_t> bytes) = 0;
};

// The operating system's cryptographic generator.
RandomSource& system_random();

}  // namespace pdv::platform
