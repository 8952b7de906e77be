// Hex digits as keys, tokens, JSON escapes and URL hosts write and read them.

#include "text/hex.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <string>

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

}  // namespace
}  // namespace pdv::text
