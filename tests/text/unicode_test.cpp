/*
 * Checks trimming, upper-casing and counting on UTF-8 text, where one character may take several
 * bytes and one letter may become two.
 */
#include "text/unicode.hpp"

#include <gtest/gtest.h>

namespace pdv::text {
namespace {

TEST(Unicode, TrimsWhiteSpaceAsUnicodeDefinesIt) {
  EXPECT_EQ(trim_white_space("  abc \t\n"), "abc");
  EXPECT_EQ(trim_white_space("\u00A0\u2003\u3000a b\u2028\u0085"), "a b");
  EXPECT_EQ(trim_white_space(" \u200B "), "\u200B");  // zero-width space is not White_Space
  EXPECT_EQ(trim_white_space(" \t "), "");
  EXPECT_EQ(trim_white_space(""), "");
  // A byte that is not valid UTF-8 stops the trimming and is kept.
  EXPECT_EQ(trim_white_space(" \xFF "), "\xFF");
}

TEST(Unicode, UpperCasesWithTheFullMapping) {
  EXPECT_EQ(to_upper("resetar-0a1b2c"), "RESETAR-0A1B2C");
  // ß has no single capital in the full mapping, so the result has more letters than the input.
  EXPECT_EQ(to_upper("straße"), "STRASSE");
  EXPECT_EQ(to_upper("ação ﬁ"), "AÇÃO FI");
  EXPECT_EQ(to_upper("istanbul"), "ISTANBUL");
  EXPECT_EQ(to_upper(""), "");
}

TEST(Unicode, CountsCodePoints) {
  EXPECT_EQ(code_point_count(""), 0u);
  EXPECT_EQ(code_point_count("abc"), 3u);
  EXPECT_EQ(code_point_count("aç😀"), 3u);
  // The accent is a separate combining code point, so what shows as one letter counts as two.
  EXPECT_EQ(code_point_count("e\u0301"), 2u);
}

}  // namespace
}  // namespace pdv::text
