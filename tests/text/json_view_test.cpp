// A parsed value as a record reader holds it, copied back out.

#include "text/json_view.hpp"

#include <gtest/gtest.h>

#include "text/json_depth.hpp"

namespace pdv::text {
namespace {

TEST(JsonView, CopyOfAParsedValueIsTheSameValue) {
  const char* texts[] = {
      "null", "true", "-5", "18446744073709551615", "80.0", R"("texto")", "[]", "{}",
      R"({"b":[1,{"c":[[],{}],"a":null}],"a":"x","z":{"y":{"x":[true,false,2.5]}}})",
      R"([[[1],[2,[3]]],{"k":[{"k":[]}]},"fim"])",
  };
  for (const char* text : texts) {
    const nlohmann::json value = nlohmann::json::parse(text);
    const nlohmann::json copy = JsonView(value).to_json();
    EXPECT_EQ(copy, value) << text;
    // The library's equality takes 80 and 80.0 as the same number, so the dumped text is compared
    // too, to catch a changed number type.
    EXPECT_EQ(copy.dump(), value.dump()) << text;
  }
}

TEST(JsonView, CopiesAValueNestedFarDeeperThanAnyStack) {
  constexpr int kLevels = 100'000;
  nlohmann::json value = nlohmann::json::object();
  // The innermost object is level 1 and each pass wraps it once more, so 99,999 passes give
  // 100,000 levels.
  for (int level = 1; level < kLevels; ++level) {
    nlohmann::json outer = level % 2 == 0 ? nlohmann::json::object() : nlohmann::json::array();
    if (outer.is_object()) {
      // Moving keeps each wrap cheap; a copy would walk the whole nest built so far.
      outer["n"] = std::move(value);
    } else {
      outer.push_back(std::move(value));
    }
    value = std::move(outer);
  }
  const nlohmann::json copy = JsonView(value).to_json();
  // The two checks together fix the depth at exactly kLevels, without a recursive comparison.
  EXPECT_TRUE(nests_at_least(copy, kLevels));
  EXPECT_FALSE(nests_at_least(copy, kLevels + 1));
}

}  // namespace
}  // namespace pdv::text
