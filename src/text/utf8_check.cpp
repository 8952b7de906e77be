#include "text/utf8_check.hpp"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>

namespace pdv::text {

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
  if (data[0] < 0x80) return 1;
  // ICU's reader takes 32-bit offsets: read one sequence from a window.
  const std::size_t rest = bytes.size() - at;
  const std::size_t window = rest < 4 ? rest : 4;
  std::int32_t offset = 0;
  UChar32 c = 0;
  U8_NEXT(data, offset, static_cast<std::int32_t>(window), c);
  return c < 0 ? 0 : static_cast<std::size_t>(offset);
}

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
    const std::size_t length = utf8_sequence_length(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace pdv::text
