/*
 * Copies well-formed UTF-8 through unchanged and writes the three bytes of U+FFFD wherever ICU's
 * reader reports an ill-formed sequence.
 */
#include "text/utf8_path.hpp"

#include <unicode/utf8.h>

namespace pdv::text {

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::int32_t at = 0;
  while (at < length) {
    std::int32_t start = at;
    UChar32 c = 0;
    // Moves `at` forward on failure too, so the loop ends.
    U8_NEXT(data, at, length, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
    }
  }
  return out;
}

}  // namespace pdv::text
