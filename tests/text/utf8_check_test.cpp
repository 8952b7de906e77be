// Well-formed UTF-8, as the JSON reader and writer take it.

#include "text/utf8_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pdv::text {
namespace {

TEST(Utf8Check, TakesWellFormedTextAndRefusesEveryOtherSequence) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII, longer than one eight-byte word", true},
      {std::string("a\0b", 3), true},
      {"Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80", true},            // two, three and four bytes
      {std::string(13, 'x') + "\xc3\xa7" + std::string(9, 'y'), true},  // a sequence across a word's end
      {"\xf4\x8f\xbf\xbf", true},                                       // U+10FFFF
      {"\x80", false},                                                  // a continuation alone
      {"abc\xc3", false},                                               // cut at the end
      {std::string(8, 'x') + "\xe2\x82", false},                        // cut after a whole word
      {"\xc0\xaf", false},                                              // overlong
      {"\xed\xa0\x80", false},                                          // a surrogate
      {"\xf4\x90\x80\x80", false},                                      // past U+10FFFF
      {"\xff", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace pdv::text
