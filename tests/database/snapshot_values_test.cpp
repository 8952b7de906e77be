// The three ways the snapshot store reads a value.

#include <gtest/gtest.h>

#include "database/snapshot_values.hpp"
#include "text/json_text.hpp"

namespace pdv::database {
namespace {

// text_of_value gives text for strings and numbers, string_only for strings alone, and
// integer_only gives a value just for numbers written as integers that fit in 64 bits. A string of
// digits such as "2" is therefore text but no integer.
TEST(SnapshotValues, WaysOfReadingAValue) {
  struct Case {
    const char* json;
    std::optional<std::string> text;
    std::optional<std::string> string;
    std::optional<std::int64_t> integer;
  };
  const std::optional<std::string> none;
  // Numbers are written without an exponent or trailing zeros: 12.50 gives "12.5" and 1.5e-7 gives
  // "0.00000015". Integers beyond the 64-bit signed range lose their last digits, as
  // 9223372036854775808 becomes "9223372036854776000". A fraction or exponent rules out
  // integer_only even for whole values like 10.0, and so does "-0".
  const Case cases[] = {
      {R"("abc")", "abc", "abc", std::nullopt},
      {R"("")", "", "", std::nullopt},
      {R"(" 12.50 ")", " 12.50 ", " 12.50 ", std::nullopt},
      {R"("2")", "2", "2", std::nullopt},
      {"42", "42", none, 42},
      {"-7", "-7", none, -7},
      {"0", "0", none, 0},
      {"-0", "-0", none, std::nullopt},
      {"9223372036854775807", "9223372036854775807", none, 9223372036854775807},
      {"-9223372036854775808", "-9223372036854775808", none, std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", "9223372036854776000", none, std::nullopt},
      {"18446744073709551615", "18446744073709552000", none, std::nullopt},
      {"12.50", "12.5", none, std::nullopt},
      {"10.0", "10", none, std::nullopt},
      {"2.0", "2", none, std::nullopt},
      {"1e2", "100", none, std::nullopt},
      {"0.1", "0.1", none, std::nullopt},
      {"-0.5", "-0.5", none, std::nullopt},
      {"1.5e-7", "0.00000015", none, std::nullopt},
      {"1e21", "1000000000000000000000", none, std::nullopt},
      {"123456.789", "123456.789", none, std::nullopt},
      {"null", none, none, std::nullopt},
      {"true", none, none, std::nullopt},
      {"false", none, none, std::nullopt},
      {"[1]", none, none, std::nullopt},
      {R"({"a":1})", none, none, std::nullopt},
  };
  // The same parsed value goes through all three readers, so each row of the table shows where
  // they differ.
  for (const Case& c : cases) {
    const auto value = text::parse_json_text(c.json).value();
    EXPECT_EQ(text_of_value(value), c.text) << c.json;
    EXPECT_EQ(string_only(value), c.string) << c.json;
    EXPECT_EQ(integer_only(value), c.integer) << c.json;
  }
}

}  // namespace
}  // namespace pdv::database
