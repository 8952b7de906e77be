// Long texts parked for the page under one-use tokens.

#include "platform/bulk_texts.hpp"

#include <gtest/gtest.h>

#include <set>

namespace pdv::platform {
namespace {

TEST(BulkTexts, EachTokenGivesItsTextOnceAndNoOtherTokenGivesAnything) {
  BulkTexts bulk(system_random());
  auto first = bulk.park("first");
  auto second = bulk.park("second");
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(first->size(), 32u);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(bulk.take(*second), "second");
  EXPECT_EQ(bulk.take(*second), std::nullopt);
  for (std::string_view other : {std::string_view(), std::string_view(*first).substr(0, 31), std::string_view("x")}) {
    EXPECT_EQ(bulk.take(other), std::nullopt) << other;
  }
  EXPECT_EQ(bulk.take(*first), "first");
}

TEST(BulkTexts, PiecesAddToTheTextOfTheirTokenUpToTheLimit) {
  BulkTexts bulk(system_random());
  auto token = bulk.park("first ");
  ASSERT_TRUE(token);
  EXPECT_TRUE(bulk.append(*token, "second ", 64));
  EXPECT_TRUE(bulk.append(*token, "third", 64));
  EXPECT_FALSE(bulk.append(*token, std::string(64, 'x'), 64));  // past the limit: refused, the text unchanged
  EXPECT_FALSE(bulk.append("no-such-token", "x", 64));
  EXPECT_EQ(bulk.take(*token), "first second third");
  EXPECT_FALSE(bulk.append(*token, "late", 64));  // taken: nothing to add to
}

TEST(BulkTexts, TheOldestIsDroppedOnceTooManyWait) {
  BulkTexts bulk(system_random());
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i <= BulkTexts::kMaxParked; ++i) tokens.push_back(*bulk.park("text " + std::to_string(i)));
  EXPECT_EQ(bulk.take(tokens.front()), std::nullopt);
  for (std::size_t i = 1; i < tokens.size(); ++i) EXPECT_EQ(bulk.take(tokens[i]), "text " + std::to_string(i));
}

TEST(BulkTexts, ARandomSourceThatFailsParksNothing) {
  class Failing final : public RandomSource {
   public:
    std::expected<void, std::string> fill(std::span<std::uint8_t>) override { return std::unexpected("no entropy"); }
  } failing;
  BulkTexts bulk(failing);
  auto token = bulk.park("text");
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error(), "no entropy");
}

}  // namespace
}  // namespace pdv::platform
