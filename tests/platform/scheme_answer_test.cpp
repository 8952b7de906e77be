// The header fields of every 200 answer of the private scheme: those the
// caller names, then the body's exact length in bytes, which the page's
// worker reads to size its buffer once.

#include "platform/linux/scheme_answer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdv::platform::linux_host {
namespace {

TEST(SchemeAnswer, CarriesTheBodysByteLengthAfterTheNamedFields) {
  const std::vector<SchemeHeader> no_store = {{"Cache-Control", "no-store"}};
  // UTF-8 bytes, not characters: "ção—😀" is 2 + 2 + 1 + 3 + 4 bytes.
  const std::string text = "ção—😀";
  struct Case {
    std::vector<SchemeHeader> named;
    std::size_t body_bytes;
    std::vector<SchemeHeader> fields;
  };
  const Case cases[] = {
      {no_store, text.size(), {{"Cache-Control", "no-store"}, {"Content-Length", "12"}}},
      {no_store, 0, {{"Cache-Control", "no-store"}, {"Content-Length", "0"}}},
      {{}, std::size_t{300} << 20, {{"Content-Length", "314572800"}}},
      // A length the caller named is never sent beside the true one.
      {{{"content-length", "5"}, {"Access-Control-Allow-Origin", "torvin://localhost"}},
       7,
       {{"Access-Control-Allow-Origin", "torvin://localhost"}, {"Content-Length", "7"}}},
  };
  EXPECT_EQ(text.size(), 12u);
  for (const auto& [named, body_bytes, fields] : cases) {
    EXPECT_EQ(answer_headers(named, body_bytes), fields) << body_bytes;
  }
}

}  // namespace
}  // namespace pdv::platform::linux_host
