#pragma once
// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF), as the JSON reader and writer and the URL host
// rules require of text. One reading of UTF-8 serves them all, so a byte
// sequence one of them takes is never refused by another.

#include <cstddef>
#include <string_view>

namespace pdv::text {

bool is_valid_utf8(std::string_view bytes);

// The length of the well-formed sequence that starts at bytes[at] (1 for an
// ASCII byte), or 0 when none starts there: a byte that cannot lead, a lead
// without all its continuation bytes, an overlong form, a surrogate, or a
// code point past U+10FFFF. `at` is inside `bytes`.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

}  // namespace pdv::text
