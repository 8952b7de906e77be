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
  out.raw(R"({"a":1})");
  out.end_array();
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
  EXPECT_EQ(parse_json_text("\"\\ud800\"").error(), "unexpected end of hex escape at line 1 column 7");
  EXPECT_EQ(*parse_json_text(R"("\u00e7\ud83d\ude00")"), "ç😀");
  EXPECT_EQ(parse_json_text("1e-400")->get<double>(), 0.0);
  EXPECT_TRUE(parse_json_text("-0")->is_number_float());
  EXPECT_TRUE(parse_json_text("-9223372036854775809")->is_number_float());
  EXPECT_EQ(parse_json_text("-9223372036854775808")->get<std::int64_t>(), INT64_MIN);
}

}  // namespace
}  // namespace pdv::text
