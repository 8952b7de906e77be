// Hex digits as keys, tokens, JSON escapes and URL hosts write and read them,
// and the upper-case percent escapes of URL paths and the vault's file names.

#include "text/hex.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdv::text {
namespace {

TEST(Hex, WritesLowerCaseAndReadsBothCases) {
  std::array<std::uint8_t, 256> every{};
  for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::uint8_t>(i);
  const std::string text = to_hex(every);
  ASSERT_EQ(text.size(), 512u);
  EXPECT_EQ(text.substr(0, 8), "00010203");
  EXPECT_EQ(text.substr(2 * 0x9e, 8), "9e9fa0a1");
  EXPECT_EQ(text.substr(504), "fcfdfeff");
  // Every byte reads back from its two digits, and from their upper case.
  for (std::size_t i = 0; i < every.size(); ++i) {
    for (char high : {text[2 * i], static_cast<char>(std::toupper(text[2 * i]))}) {
      for (char low : {text[2 * i + 1], static_cast<char>(std::toupper(text[2 * i + 1]))}) {
        ASSERT_EQ(hex_digit_value(high) * 16 + hex_digit_value(low), static_cast<int>(i)) << high << low;
      }
    }
  }
  std::string escaped;
  append_hex_byte(escaped, 0x1f);
  EXPECT_EQ(escaped, "1f");
  EXPECT_EQ(hex_digit(0xa), 'a');
  // The bytes on either side of each range of digits are not digits.
  for (char c : {'/', ':', '@', 'G', '`', 'g', ' ', '\0', static_cast<char>(0xb0), static_cast<char>(0xff)}) {
    EXPECT_EQ(hex_digit_value(c), -1) << static_cast<int>(static_cast<unsigned char>(c));
  }
}

TEST(Hex, PercentEscapesAreUpperCase) {
  const struct {
    std::uint8_t byte;
    std::string_view escape;
  } cases[] = {
      {0x00, "%00"}, {0x0a, "%0A"}, {0x20, "%20"}, {0x2e, "%2E"},
      {0x2f, "%2F"}, {0x7b, "%7B"}, {0xc3, "%C3"}, {0xff, "%FF"},
  };
  std::string all;
  for (const auto& c : cases) {
    std::string escaped;
    append_percent_escape(escaped, c.byte);
    EXPECT_EQ(escaped, c.escape) << static_cast<int>(c.byte);
    append_percent_escape(all, c.byte);
  }
  // Escapes append after what is already there.
  EXPECT_EQ(all, "%00%0A%20%2E%2F%7B%C3%FF");
  EXPECT_EQ(hex_digit(0xa, HexCase::upper), 'A');
}

}  // namespace
}  // namespace pdv::text
