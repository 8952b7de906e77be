// The depth of a held value, measured without recursion.

#include "text/json_depth.hpp"

#include <gtest/gtest.h>

namespace pdv::text {
namespace {

// The innermost array is the first level, so the loop starts at 1: three levels give [[[]]]. Built
// from the inside out in a loop, with each value moved, so depth costs no recursion here.
nlohmann::json nested_arrays(int levels) {
  nlohmann::json value = nlohmann::json::array();
  for (int i = 1; i < levels; ++i) value = nlohmann::json::array({std::move(value)});
  return value;
}

TEST(JsonDepth, CountsArraysAndObjectsTheValueItselfIncluded) {
  struct Case {
    const char* text;
    int depth;
  } cases[] = {
      {"1", 0}, {"\"[[\"", 0}, {"[]", 1}, {"{}", 1}, {"[1,[2],3]", 2}, {R"({"a":{"b":[{}]}})", 4}, {R"([[],[[[]]],[]])", 4},
  };
  for (const auto& c : cases) {
    auto value = nlohmann::json::parse(c.text);
    // The two checks together fix the exact depth: [1,[2],3] nests at least 2 levels but not 3.
    EXPECT_TRUE(nests_at_least(value, c.depth)) << c.text;
    EXPECT_FALSE(nests_at_least(value, c.depth + 1)) << c.text;
  }
}

TEST(JsonDepth, MeasuresAValueFarDeeperThanAnyStack) {
  nlohmann::json deep = nested_arrays(500000);
  EXPECT_TRUE(nests_at_least(deep, 128));
  EXPECT_TRUE(nests_at_least(deep, 500000));
  EXPECT_FALSE(nests_at_least(deep, 500001));
}

}  // namespace
}  // namespace pdv::text
