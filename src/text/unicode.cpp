/*
 * Trims, upper-cases and counts UTF-8 text through ICU. Trimming and counting decode one code
 * point at a time, with 32-bit offsets as ICU uses them; upper-casing hands over the whole text.
 * An ill-formed byte decodes to a negative value, which ends a trim but does not stop a count.
 */
#include "text/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include <memory>

namespace pdv::text {
namespace {

// The code point that starts at `offset`, moving `offset` past it; a negative
// value for an ill-formed byte.
UChar32 next_code_point(std::string_view text, std::int32_t& offset) {
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), offset, static_cast<std::int32_t>(text.size()), c);
  return c;
}

UChar32 previous_code_point(std::string_view text, std::int32_t& offset) {
  UChar32 c = 0;
  U8_PREV(reinterpret_cast<const std::uint8_t*>(text.data()), 0, offset, c);
  return c;
}

bool is_white_space(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::int32_t begin = 0;
  const auto size = static_cast<std::int32_t>(text.size());
  while (begin < size) {
    // The test moves a copy of the offset, so a character that is not white space stays in the
    // result.
    std::int32_t next = begin;
    if (!is_white_space(next_code_point(text, next))) break;
    begin = next;
  }
  std::int32_t end = size;
  // Text that is all white space leaves begin at the end, so this loop does not run and the view
  // is empty.
  while (end > begin) {
    std::int32_t previous = end;
    if (!is_white_space(previous_code_point(text, previous))) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string to_upper(std::string_view text) {
  if (text.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
  if (U_FAILURE(status)) return std::string(text);
  std::string out(text.size() * 3 + 8, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // ICU does nothing when handed a status that already holds a failure, so the first attempt's
    // overflow must be cleared.
    status = U_ZERO_ERROR;
    std::int32_t length = ucasemap_utf8ToUpper(map.get(), out.data(), static_cast<std::int32_t>(out.size()),
                                               text.data(), static_cast<std::int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // ICU reports the length it needed, so the second attempt gets room for that and a
      // terminator.
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::string(text);
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  std::int32_t offset = 0;
  const auto size = static_cast<std::int32_t>(text.size());
  while (offset < size) {
    next_code_point(text, offset);
    ++count;
  }
  return count;
}

}  // namespace pdv::text
