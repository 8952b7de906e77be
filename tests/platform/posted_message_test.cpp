// What the bridge script posts, read out of the page's value: the message
// text alone, or the message with its long texts beside it.

#include "platform/linux/posted_message.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pdv::platform::linux_host {
namespace {

// The fixture is built anew for each test, so a token parked in one test is unknown in the next.
class PostedMessageTest : public ::testing::Test {
 protected:
  void SetUp() override { context_ = jsc_context_new(); }
  void TearDown() override { g_object_unref(context_); }

  // The script's value is released before the result is returned, so nothing in the result may
  // point into it.
  std::expected<PostedMessage, std::string> read(const char* script) {
    JSCValue* value = jsc_context_evaluate(context_, script, -1);
    auto out = read_posted_message(value, bulk_);
    g_object_unref(value);
    return out;
  }

  JSCContext* context_ = nullptr;
  BulkTexts bulk_{system_random()};
};

TEST_F(PostedMessageTest, ATextIsTheMessageItself) {
  auto posted = read(R"js('{"command":"bootstrap","args":{}}')js");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->text, R"({"command":"bootstrap","args":{}})");
  EXPECT_TRUE(posted->long_texts.empty());
}

TEST_F(PostedMessageTest, LongTextsComeAsUtf8ByName) {
  auto posted = read(R"js(({ call: '{"command":"save_sync_snapshot","args":{}}',
                            texts: { payloadJson: 'Caf\u00e9 \u2014 \u{1F600}' + 'x'.repeat(70000) } }))js");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->text, R"({"command":"save_sync_snapshot","args":{}})");
  ASSERT_EQ(posted->long_texts.size(), 1u);
  EXPECT_EQ(posted->long_texts[0].name, "payloadJson");
  // The text before the x's is 14 bytes in UTF-8: 2 for the accented e, 3 for the dash, 4 for the
  // emoji and 5 of plain ASCII.
  EXPECT_EQ(posted->long_texts[0].text, "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80" + std::string(70000, 'x'));
}

TEST_F(PostedMessageTest, AnUploadedTextIsTakenByItsTokenOnce) {
  auto token = bulk_.park("the uploaded text", BulkKind::upload);
  ASSERT_TRUE(token);
  const std::string script = "({ call: '{}', texts: { payloadJson: { bulk: '" + *token + "' } } })";
  auto posted = read(script.c_str());
  ASSERT_TRUE(posted);
  ASSERT_EQ(posted->long_texts.size(), 1u);
  EXPECT_EQ(posted->long_texts[0].text, "the uploaded text");
  // The first read took the text out of the store, so the same token now refuses the whole message
  // instead of giving an empty text.
  auto again = read(script.c_str());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "invalid bridge message");
}

TEST_F(PostedMessageTest, AnAnswersTokenNamesNoArgumentAndTheAnswerStaysForItsCaller) {
  auto token = bulk_.park("a parked answer", BulkKind::answer);
  ASSERT_TRUE(token);
  const std::string script = "({ call: '{}', texts: { payloadJson: { bulk: '" + *token + "' } } })";
  auto posted = read(script.c_str());
  ASSERT_FALSE(posted);
  EXPECT_EQ(posted.error(), "invalid bridge message");
  // The refused read must leave the entry in place: if it removed the text before checking the
  // kind, the answer would be lost to its caller.
  EXPECT_EQ(bulk_.take(*token, BulkKind::answer), "a parked answer");
}

TEST_F(PostedMessageTest, AnyOtherFormIsAnInvalidMessage) {
  // The forms go from the outside in: the value itself, then call, then texts, then one named
  // text, then its token.
  for (const char* script : {"42", "null", "[1, 2]", "({})", "({ call: 1 })", "({ call: '{}', texts: 'x' })",
                             "({ call: '{}', texts: [1] })", "({ call: '{}', texts: { payloadJson: 7 } })",
                             "({ call: '{}', texts: { payloadJson: { bulk: 'no-such-token' } } })",
                             "({ call: '{}', texts: { payloadJson: { bulk: 7 } } })"}) {
    auto posted = read(script);
    ASSERT_FALSE(posted) << script;
    EXPECT_EQ(posted.error(), "invalid bridge message") << script;
  }
}

}  // namespace
}  // namespace pdv::platform::linux_host
