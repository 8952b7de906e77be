#pragma once
// Unicode helpers for texts an operator types (a reason, a confirmation, a
// printer name, an HTTP method). Input is UTF-8; a byte that is not part of a
// valid sequence counts as one character that is not white space and has no
// case mapping.

#include <cstddef>
#include <string>
#include <string_view>

namespace pdv::text {

// The text without Unicode White_Space characters at either end (U+0020,
// U+00A0, U+2003, U+3000, tab, line breaks ...).
std::string_view trim_white_space(std::string_view text);

// The full Unicode upper-case mapping, independent of any locale ("ß" becomes
// "SS").
std::string to_upper(std::string_view text);

// The number of Unicode code points (not bytes).
std::size_t code_point_count(std::string_view text);

}  // namespace pdv::text
