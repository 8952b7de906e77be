#pragma once
// Reading back what a test's request hands PowerShell.

#include <string>
#include <string_view>

#include <unicode/unistr.h>

#include "text/base64.hpp"

namespace pdv::testing {

// The script inside an -EncodedCommand argument: base64 of UTF-16LE.
inline std::string decode_encoded_command(std::string_view encoded) {
  auto bytes = text::base64_decode(encoded);
  if (!bytes || bytes->size() % 2 != 0) return "<not an encoded command>";
  std::u16string units;
  for (std::size_t i = 0; i < bytes->size(); i += 2) {
    units.push_back(static_cast<char16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
  }
  std::string utf8;
  icu::UnicodeString(units.data(), static_cast<std::int32_t>(units.size())).toUTF8String(utf8);
  return utf8;
}

}  // namespace pdv::testing
