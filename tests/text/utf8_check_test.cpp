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

// The length of one sequence, as the JSON reader steps through a string: the
// edges of each range of lengths, and a sequence that the text's end cuts.
TEST(Utf8Check, MeasuresOneSequenceAtATime) {
  struct Case {
    std::string bytes;
    std::size_t at;
    std::size_t length;
  };
  const Case cases[] = {
      {"a", 0, 1},
      {"x\xc2\x80", 1, 2},              // U+0080, the first of two bytes
      {"\xdf\xbf!", 0, 2},              // U+07FF
      {"\xe0\xa0\x80", 0, 3},          // U+0800, the first of three
      {"\xed\x9f\xbf", 0, 3},          // U+D7FF, just below the surrogates
      {"\xee\x80\x80", 0, 3},          // U+E000, just above them
      {"\xf0\x90\x80\x80", 0, 4},      // U+10000, the first of four
      {"ab\xf0\x9f\x98\x80", 2, 4},    // a last sequence, no byte after it
      {"\xc1\xbf", 0, 0},              // overlong two bytes
      {"\xe0\x9f\xbf", 0, 0},          // overlong three
      {"\xf0\x8f\xbf\xbf", 0, 0},      // overlong four
      {"\xed\xbf\xbf", 0, 0},          // the last surrogate
      {"\xf5\x80\x80\x80", 0, 0},      // a lead past U+10FFFF
      {"\xf0\x9f\x98", 0, 0},          // cut by the end
      {"\xe2\x82x", 0, 0},             // cut by an ASCII byte
      {"\xbf", 0, 0},                  // a continuation alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_sequence_length(c.bytes, c.at), c.length) << testing::PrintToString(c.bytes) << " at " << c.at;
  }
}

}  // namespace
}  // namespace pdv::text
