#pragma once
// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF), as the JSON reader and writer require of text.

#include <string_view>

namespace pdv::text {

bool is_valid_utf8(std::string_view bytes);

}  // namespace pdv::text
