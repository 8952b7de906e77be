/*
 * Converts a script from UTF-8 to UTF-16 with ICU, writes each unit out as two bytes and encodes
 * the result in base64.
 */
#include "fiscal_print/encoded_command.hpp"

#include <unicode/unistr.h>

#include "text/base64.hpp"

namespace pdv::fiscal_print {

std::string powershell_encoded_command(std::string_view utf8_script) {
  icu::UnicodeString script = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8_script.data(), static_cast<std::int32_t>(utf8_script.size())));
  std::string utf16le;
  utf16le.reserve(static_cast<std::size_t>(script.length()) * 2);
  for (std::int32_t i = 0; i < script.length(); ++i) {
    // Low byte first whatever the host's byte order: "ã" (U+00E3) becomes E3 00. A character
    // outside the basic plane passes through as its two surrogate units.
    char16_t unit = script.charAt(i);
    utf16le.push_back(static_cast<char>(unit & 0xFF));
    utf16le.push_back(static_cast<char>(unit >> 8));
  }
  return text::base64_encode(std::string_view(utf16le));
}

}  // namespace pdv::fiscal_print
