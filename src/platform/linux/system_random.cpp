/*
 * Fills buffers with random bytes from the kernel through one shared source, returning the
 * system's error text on failure.
 */
#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace pdv::platform {
namespace {

class KernelRandom final : public RandomSource {
 public:
  std::expected<void, std::string> fill(std::span<std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // A call may deliver less than asked: if 256 of 400 bytes arrive, the next call asks for 144
      // at offset 256.
      ssize_t got = getrandom(bytes.data() + done, bytes.size() - done, 0);
      if (got < 0) {
        // An interrupted call delivered nothing, so `done` stays and the same request is repeated.
        if (errno == EINTR) continue;
        return std::unexpected(std::string(std::strerror(errno)));
      }
      done += static_cast<std::size_t>(got);
    }
    return {};
  }
};

}  // namespace

RandomSource& system_random() {
  static KernelRandom source;
  return source;
}

}  // namespace pdv::platform
