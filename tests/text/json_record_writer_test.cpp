/*
 * Pins down the exact text the JSON writer produces, and the values and error messages the parser
 * gives back. The writer is driven by calls in output order, and take() hands over the text once
 * the outer object is closed. Later tests join the two sides: text goes through parse_json_text
 * and back out through write_json, or a double through format_double and back in. Parse failures
 * are compared as whole strings, line and column included.
 */
#include "text/json_record_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "text/json_text.hpp"

namespace pdv::text {
namespace {

TEST(JsonRecordWriter, WritesMembersInTheGivenOrderWithNullsAndNoBlanks) {
  JsonWriter out;
  out.begin_object();
  out.member("zeta", std::string("ç\"\\\n\x01"));
  out.member("alpha", std::optional<std::string>());
  out.member("count", std::int64_t{-5});
  out.member("width", 80);
  out.member("on", true);
  out.key("list");
  out.begin_array();
  out.integer(1);
  out.null();
  // Raw text goes in as it is, without quotes, yet the comma before it is still written.
  out.raw(R"({"a":1})");
  out.end_array();
  // The parsed object holds its keys in byte order, so a comes before b and c before d, whereas
  // members written by calls keep the order of the calls.
  out.member("held", nlohmann::json::parse(R"({"b":{"d":1,"c":2},"a":10.0})"));
  out.end_object();
  EXPECT_EQ(out.take(),
            R"({"zeta":"ç\"\\\n\u0001","alpha":null,"count":-5,"width":80,"on":true,"list":[1,null,{"a":1}],)"
            R"("held":{"a":10.0,"b":{"c":2,"d":1}}})");
}

TEST(JsonRecordWriter, DoublesTakeTheShortestFormThatReadsBack) {
  struct Case {
    double value;
    std::string_view text;
  };
  // Among these cases fixed notation runs from 0.00001 up to 1e15, while 0.000001 and 1e16 switch
  // to an exponent. In fixed notation a whole number keeps its .0, which marks it as a double when
  // read back.
  const Case cases[] = {
      {10.5, "10.5"},       {10.0, "10.0"},    {0.0, "0.0"},          {-0.0, "-0.0"},
      {0.1, "0.1"},         {1.0 / 3, "0.3333333333333333"},          {1e16, "1e16"},
      {1e15, "1000000000000000.0"},            {123456.789, "123456.789"}, {0.0001, "0.0001"},
      {0.00001, "0.00001"}, {0.000001, "1e-6"},    {1.5e-7, "1.5e-7"}, {1e300, "1e300"},     {-2.5e20, "-2.5e20"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_double(c.value), c.text);
  EXPECT_EQ(format_double(std::numeric_limits<double>::infinity()), "null");

  for (double value : {0.1, 1.0 / 3, 5e-324, 1.7976931348623157e308, 123.456e-10, 4.35}) {
    auto back = parse_json_text(format_double(value));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->get<double>(), value);
  }
}

TEST(JsonRecordWriter, HeldValuesRoundTripThroughTheTextParser) {
  // 18446744073709551615 is 2^64-1, which a double cannot hold exactly, so it survives only as an
  // unsigned integer.
  const std::string text = R"({"a":[1,-2,18446744073709551615,2.5,"x",null,true,false,{}],"b":{"c":[]}})";
  auto parsed = parse_json_text(text);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(write_json(*parsed), text);
  // Keys come back in byte order and the last repeat wins, white space goes.
  EXPECT_EQ(write_json(*parse_json_text(" { \"b\" : 1 , \"a\" : 2 , \"b\" : 3 } ")), R"({"a":2,"b":3})");
  EXPECT_EQ(write_json(*parse_json_text("10.50")), "10.5");
  EXPECT_EQ(write_json(*parse_json_text("null")), "null");
}

TEST(JsonText, RefusesNestingOf128LevelsAndKeepsTheParserMessages) {
  std::string deep_ok(127, '[');
  deep_ok += std::string(127, ']');
  EXPECT_TRUE(parse_json_text(deep_ok));
  std::string too_deep(128, '[');
  too_deep += std::string(128, ']');
  EXPECT_EQ(parse_json_text(too_deep).error(), "recursion limit exceeded at line 1 column 128");

  EXPECT_EQ(parse_json_text("[1,]").error(), "trailing comma at line 1 column 4");
  EXPECT_EQ(parse_json_text("[1 2]").error(), "expected `,` or `]` at line 1 column 4");
  EXPECT_EQ(parse_json_text("{1:2}").error(), "key must be a string at line 1 column 2");
  EXPECT_EQ(parse_json_text("\"a\nb\"").error(),
            "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0");
  EXPECT_EQ(parse_json_text("01").error(), "invalid number at line 1 column 2");
  EXPECT_EQ(parse_json_text("1e400").error(), "number out of range at line 1 column 5");
  EXPECT_EQ(parse_json_text("x").error(), "expected value at line 1 column 1");
  // A high surrogate needs a second escape after it; the error points at the last hex digit,
  // column 7.
  EXPECT_EQ(parse_json_text("\"\\ud800\"").error(), "unexpected end of hex escape at line 1 column 7");
  EXPECT_EQ(*parse_json_text(R"("\u00e7\ud83d\ude00")"), "ç😀");
  // Underflow gives zero, while the overflow of 1e400 above is an error.
  EXPECT_EQ(parse_json_text("1e-400")->get<double>(), 0.0);
  // An integer zero has no sign, so -0 is read as a double.
  EXPECT_TRUE(parse_json_text("-0")->is_number_float());
  // One below the smallest int64, so it becomes a double; the value on the next line still fits.
  EXPECT_TRUE(parse_json_text("-9223372036854775809")->is_number_float());
  EXPECT_EQ(parse_json_text("-9223372036854775808")->get<std::int64_t>(), INT64_MIN);
}

// Text inside a string: each bad sequence is named at its first byte, each
// bad escape at the byte the reader stopped on, whatever came before.
TEST(JsonText, RefusesBadTextInStringsWhereItStands) {
  struct Case {
    std::string json;
    std::string error;  // empty: read, and the string is `value`
    std::string value;
  };
  const Case cases[] = {
      {"\"Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80\"", "", "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80"},
      {"\"\xf4\x8f\xbf\xbf\"", "", "\xf4\x8f\xbf\xbf"},  // U+10FFFF
      {"\"\\u00E7\\u00e7\"", "", "\xc3\xa7\xc3\xa7"},  // escapes in either case
      {"\"ab\x80\"", "invalid unicode code point at line 1 column 4", ""},
      {"[\"ok\",\n \"ab\xc3(\"]", "invalid unicode code point at line 2 column 5", ""},
      {"\"\xe2\x82\"", "invalid unicode code point at line 1 column 2", ""},  // cut by the quote
      {"\"\xe2\x82", "invalid unicode code point at line 1 column 2", ""},     // cut by the end
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2", ""},  // overlong
      {"\"\xe0\x80\xaf\"", "invalid unicode code point at line 1 column 2", ""},
      {"\"x\xed\xa0\x80\"", "invalid unicode code point at line 1 column 3", ""},  // a surrogate
      {"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 2", ""},  // past U+10FFFF
      {"\"\xff\"", "invalid unicode code point at line 1 column 2", ""},
      {"{\"k\xf5\":1}", "invalid unicode code point at line 1 column 4", ""},  // in a key
      {"\"\\u00g0\"", "invalid escape at line 1 column 6", ""},
      {"\"\\u0G\"", "invalid escape at line 1 column 5", ""},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5", ""},
  };
  for (const Case& c : cases) {
    auto parsed = parse_json_text(c.json);
    if (c.error.empty()) {
      ASSERT_TRUE(parsed) << testing::PrintToString(c.json) << ": " << parsed.error();
      EXPECT_EQ(parsed->get<std::string>(), c.value) << testing::PrintToString(c.json);
    } else {
      // A parse that unexpectedly succeeds yields the word read, so the comparison fails without
      // calling error() on a result that holds a value.
      EXPECT_EQ(parsed ? std::string("read") : parsed.error(), c.error) << testing::PrintToString(c.json);
    }
  }
}

}  // namespace
}  // namespace pdv::text
