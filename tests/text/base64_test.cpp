/*
 * Checks Base64 encoding and decoding in the standard padded form and the URL-safe form without
 * padding. Tables pair each input with its decoded text or its exact error message, and a run over
 * all byte values closes the loop between encoder and decoder.
 */
#include "text/base64.hpp"

#include <gtest/gtest.h>

namespace pdv::text {
namespace {

std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Base64, EncodesBothForms) {
  EXPECT_EQ(base64_encode(std::string_view("")), "");
  EXPECT_EQ(base64_encode(std::string_view("f")), "Zg==");
  EXPECT_EQ(base64_encode(std::string_view("fo")), "Zm8=");
  EXPECT_EQ(base64_encode(std::string_view("foo")), "Zm9v");
  // The two accented letters take two bytes each in UTF-8, so six bytes give eight symbols and no
  // padding.
  EXPECT_EQ(base64_encode(std::string_view("ação")), "YcOnw6Nv");
  // These bytes split into the six-bit values 62, 63, 62, 63, the only two whose symbols differ
  // between the alphabets.
  const std::vector<std::uint8_t> high = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64_encode(high), "+/+/");
  EXPECT_EQ(base64url_encode_unpadded(high), "-_-_");
  EXPECT_EQ(base64url_encode_unpadded(std::vector<std::uint8_t>{0xFF}), "_w");
}

TEST(Base64, StandardDecodingIsStrict) {
  struct Case {
    std::string_view text;
    std::string_view result;  // decoded text, or the error
  };
  // The bits left over in the last symbol must be zero. In "Zh==" the h is 33, binary 100001, with
  // its low four bits not all zero; g, 32, is the accepted one. In "Zm9=" the 9 is 61, whose low
  // two bits are 01. Offsets count from 0 and symbols are shown as byte values.
  const Case cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zg", "Invalid padding"},
      {"Zg=", "Invalid padding"},
      {"Zm9v====", "Invalid padding"},
      {"Zh==", "Invalid last symbol 104, offset 1."},
      {"Zm9=", "Invalid last symbol 57, offset 2."},
      {"Zm9 v", "Invalid symbol 32, offset 3."},
      {"Zm9v\n", "Invalid symbol 10, offset 4."},
      {"Zg=a", "Invalid symbol 97, offset 3."},
      {"Zm-v", "Invalid symbol 45, offset 2."},
      {"Zm9vY", "Invalid input length: 5"},
  };
  for (const auto& c : cases) {
    auto decoded = base64_decode(c.text);
    EXPECT_EQ(decoded ? as_text(*decoded) : decoded.error(), c.result) << c.text;
  }
}

TEST(Base64, UrlSafeDecodingWithoutPaddingIsStrict) {
  struct Case {
    std::string_view text;
    std::string_view result;
  };
  // Here padding is an error, and so are the standard alphabet's two special symbols.
  const Case cases[] = {
      {"", ""},
      {"Zg", "f"},
      {"Zm8", "fo"},
      {"-_-_", "\xFB\xFF\xBF"},
      {"Zg==", "Invalid padding"},
      {"Zh", "Invalid last symbol 104, offset 1."},
      {"+/+/", "Invalid symbol 43, offset 0."},
      {"Z", "Invalid input length: 1"},
      {" Zg", "Invalid symbol 32, offset 0."},
  };
  for (const auto& c : cases) {
    auto decoded = base64url_decode_unpadded(c.text);
    EXPECT_EQ(decoded ? as_text(*decoded) : decoded.error(), c.result) << c.text;
  }
  // 256 is 85 groups of three and one byte over, so both round trips also end in a partial group.
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(*base64url_decode_unpadded(base64url_encode_unpadded(all)), all);
  EXPECT_EQ(*base64_decode(base64_encode(all)), all);
}

}  // namespace
}  // namespace pdv::text
