// Long texts parked for the page under one-use tokens of their own kind,
// within a bound on what may wait, and let go when nobody comes for them.

#include "platform/bulk_texts.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pdv::platform {
namespace {

using enum BulkKind;

// A clock the test moves by hand.
struct ManualClock {
  std::int64_t now = 1'000;
  BulkTexts::Now reader() {
    return [this] { return now; };
  }
};

TEST(BulkTexts, EachTokenGivesItsTextOnceAndNoOtherTokenGivesAnything) {
  BulkTexts bulk(system_random());
  auto first = bulk.park("first", answer);
  auto second = bulk.park("second", answer);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(first->size(), 32u);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(bulk.take(*second, answer), "second");
  EXPECT_EQ(bulk.take(*second, answer), std::nullopt);
  for (std::string_view other : {std::string_view(), std::string_view(*first).substr(0, 31), std::string_view("x")}) {
    EXPECT_EQ(bulk.take(other, answer), std::nullopt) << other;
  }
  EXPECT_EQ(bulk.take(*first, answer), "first");
  EXPECT_EQ(bulk.parked_count(), 0u);
  EXPECT_EQ(bulk.held_bytes(), 0u);
}

TEST(BulkTexts, ATokenIsGoodForItsOwnKindOnly) {
  BulkTexts bulk(system_random());
  auto uploaded = bulk.park("an upload", upload);
  auto reply = bulk.park("an answer", answer);
  ASSERT_TRUE(uploaded);
  ASSERT_TRUE(reply);
  // An upload cannot be fetched as an answer; an answer cannot be named as an
  // argument nor added to. Neither attempt spends the token.
  EXPECT_EQ(bulk.take(*uploaded, answer), std::nullopt);
  EXPECT_EQ(bulk.take(*reply, upload), std::nullopt);
  EXPECT_FALSE(bulk.append(*reply, " and more", 1024));
  EXPECT_EQ(bulk.take(*uploaded, upload), "an upload");
  EXPECT_EQ(bulk.take(*reply, answer), "an answer");
}

TEST(BulkTexts, PiecesAddToTheTextOfTheirTokenUpToTheLimit) {
  BulkTexts bulk(system_random());
  auto token = bulk.park("first ", upload);
  ASSERT_TRUE(token);
  EXPECT_TRUE(bulk.append(*token, "second ", 64));
  EXPECT_TRUE(bulk.append(*token, "third", 64));
  EXPECT_FALSE(bulk.append(*token, std::string(64, 'x'), 64));  // past the limit: refused, the text unchanged
  EXPECT_FALSE(bulk.append("no-such-token", "x", 64));
  EXPECT_EQ(bulk.held_bytes(), 18u);
  EXPECT_EQ(bulk.take(*token, upload), "first second third");
  EXPECT_FALSE(bulk.append(*token, "late", 64));  // taken: nothing to add to
}

TEST(BulkTexts, PastTheCountTheNewTextIsRefusedAndEveryParkedOneStays) {
  BulkTexts bulk(system_random());
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < BulkTexts::kMaxParked; ++i) tokens.push_back(*bulk.park("text " + std::to_string(i), answer));
  auto refused = bulk.park("one too many", answer);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kBulkTextsFullMessage);
  for (std::size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(bulk.take(tokens[i], answer), "text " + std::to_string(i));
  EXPECT_TRUE(bulk.park("room again", answer));
}

TEST(BulkTexts, BytesStillArrivingCountAgainstTheBoundAndPassToTheirText) {
  BulkTexts bulk(system_random());
  const std::size_t half = BulkTexts::kMaxParkedBytes / 2;
  ASSERT_TRUE(bulk.reserve_arriving(half));
  ASSERT_TRUE(bulk.reserve_arriving(half));
  EXPECT_FALSE(bulk.reserve_arriving(1)) << "two arriving uploads fill the bound";
  auto answer_refused = bulk.park("an answer", answer);
  ASSERT_FALSE(answer_refused);
  EXPECT_EQ(answer_refused.error(), kBulkTextsFullMessage);

  // One upload ends: its reservation becomes its parked text, not twice counted.
  const std::string small(16, 'x');
  bulk.release_arriving(half - small.size());
  auto parked = bulk.park(small, upload, small.size());
  ASSERT_TRUE(parked);
  EXPECT_EQ(bulk.held_bytes(), half + small.size());
  // The other fails on its way and gives its bytes back.
  bulk.release_arriving(half);
  EXPECT_EQ(bulk.held_bytes(), small.size());
  // A further piece of the parked upload, reserved as it arrived.
  ASSERT_TRUE(bulk.reserve_arriving(4));
  EXPECT_TRUE(bulk.append(*parked, "more", 1024, 4));
  EXPECT_EQ(bulk.held_bytes(), small.size() + 4);
  EXPECT_EQ(bulk.take(*parked, upload), small + "more");
  EXPECT_EQ(bulk.held_bytes(), 0u);
}

TEST(BulkTexts, AReservationIsGivenBackWhenItsTextIsRefused) {
  BulkTexts bulk(system_random());
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < BulkTexts::kMaxParked; ++i) tokens.push_back(*bulk.park("x", upload));
  ASSERT_TRUE(bulk.reserve_arriving(100));
  EXPECT_FALSE(bulk.park(std::string(100, 'y'), upload, 100));
  EXPECT_EQ(bulk.held_bytes(), BulkTexts::kMaxParked);
  ASSERT_TRUE(bulk.reserve_arriving(100));
  EXPECT_FALSE(bulk.append("no-such-token", std::string(100, 'y'), 1024, 100));
  EXPECT_EQ(bulk.held_bytes(), BulkTexts::kMaxParked);
}

TEST(BulkTexts, ATextNobodyComesForIsLetGoAfterItsLifetime) {
  ManualClock clock;
  BulkTexts bulk(system_random(), clock.reader());
  const std::int64_t lifetime = BulkTexts::kUnfetchedLifetime.count();
  auto forgotten = bulk.park(std::string(1000, 'a'), answer);
  auto growing = bulk.park("piece", upload);
  ASSERT_TRUE(forgotten);
  ASSERT_TRUE(growing);

  clock.now += lifetime - 1;
  EXPECT_TRUE(bulk.append(*growing, " piece", 1024)) << "a piece keeps its upload alive";
  clock.now += 1;
  bulk.expire();
  EXPECT_EQ(bulk.take(*forgotten, answer), std::nullopt);
  EXPECT_EQ(bulk.held_bytes(), 11u) << "the forgotten answer's bytes are let go";

  clock.now += lifetime - 2;  // just within the lifetime of its last piece
  EXPECT_EQ(bulk.take(*growing, upload), "piece piece");
}

TEST(BulkTexts, ARandomSourceThatFailsParksNothing) {
  class Failing final : public RandomSource {
   public:
    std::expected<void, std::string> fill(std::span<std::uint8_t>) override { return std::unexpected("no entropy"); }
  } failing;
  BulkTexts bulk(failing);
  ASSERT_TRUE(bulk.reserve_arriving(4));
  auto token = bulk.park("text", upload, 4);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error(), "no entropy");
  EXPECT_EQ(bulk.held_bytes(), 0u);
}

}  // namespace
}  // namespace pdv::platform
