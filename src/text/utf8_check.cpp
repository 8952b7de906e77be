#include "text/utf8_check.hpp"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>

namespace pdv::text {

bool is_valid_utf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  while (at < size) {
    // Runs of ASCII, the bulk of any JSON text, eight bytes at a time.
    if (size - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + at, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        at += 8;
        continue;
      }
    }
    if (data[at] < 0x80) {
      ++at;
      continue;
    }
    // ICU's reader takes 32-bit offsets: read one sequence from a window.
    const std::size_t window = size - at < 4 ? size - at : 4;
    std::int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT(data + at, offset, static_cast<std::int32_t>(window), c);
    if (c < 0) return false;
    at += static_cast<std::size_t>(offset);
  }
  return true;
}

}  // namespace pdv::text
