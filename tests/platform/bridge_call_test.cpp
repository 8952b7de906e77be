// The bridge's side of a call: the posted message, who may reach the handler,
// and the answer for unknown names.

#include "platform/bridge_call.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace pdv::platform {
namespace {

class RecordingResponder final : public Responder {
 public:
  void resolve(std::string result_json) override { resolved = std::move(result_json); }
  void reject(std::string message) override { rejected = std::move(message); }
  std::optional<std::string> resolved;
  std::optional<std::string> rejected;
};

Invocation call(std::string command, std::string url, std::shared_ptr<Responder> responder,
                std::string window = "main") {
  return Invocation{.command = std::move(command),
                    .window_label = std::move(window),
                    .page_url = std::move(url),
                    .arguments = nlohmann::json::object(),
                    .responder = std::move(responder),
                    .state = nullptr,
                    .windows = nullptr};
}

TEST(BridgeCall, ParsesCommandAndArguments) {
  auto message = parse_bridge_message(R"({"command":"bootstrap","args":{"a":1}})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->command, "bootstrap");
  EXPECT_EQ(message->arguments, nlohmann::json::parse(R"({"a":1})"));
  EXPECT_EQ(parse_bridge_message(R"({"command":"x"})")->arguments, nlohmann::json::object());
  EXPECT_EQ(parse_bridge_message(R"({"command":"x","args":null})")->arguments, nlohmann::json::object());
  for (const char* bad : {"", "[]", "{\"command\":1}", "{\"args\":{}}", "not json"}) {
    EXPECT_FALSE(parse_bridge_message(bad)) << bad;
  }
}

TEST(BridgeCall, LongTextsPostedBesideTheMessageBecomeTheirArguments) {
  const std::string long_text(100'000, 'x');
  auto message = parse_bridge_message(R"({"command":"save_sync_snapshot","args":{"terminalId":"t1"}})",
                                      {LongTextArgument{.name = "payloadJson", .text = long_text}});
  ASSERT_TRUE(message);
  EXPECT_EQ(message->arguments.at("terminalId"), "t1");
  EXPECT_EQ(message->arguments.at("payloadJson").get<std::string>(), long_text);

  // A text that names an argument the message holds, or arguments that are
  // not an object, make the message invalid; so does a message that is.
  for (const char* text : {R"({"command":"x","args":{"payloadJson":"short"}})", R"({"command":"x","args":[1]})",
                           R"({"command":"x","args":"text"})", R"({"args":{}})"}) {
    auto refused = parse_bridge_message(text, {LongTextArgument{.name = "payloadJson", .text = "t"}});
    ASSERT_FALSE(refused) << text;
    EXPECT_EQ(refused.error(), "invalid bridge message") << text;
  }
  EXPECT_EQ(parse_bridge_message(R"({"command":"x","args":{}})", {})->arguments, nlohmann::json::object());
}

TEST(BridgeCall, ATextResultIsOneJsonStringForAResponderThatTakesJsonOnly) {
  auto responder = std::make_shared<RecordingResponder>();
  responder->resolve_text("{\"a\":\"Caf\xc3\xa9\"}");
  EXPECT_EQ(responder->resolved, R"("{\"a\":\"Café\"}")");
  auto refused = std::make_shared<RecordingResponder>();
  refused->resolve_text("\xff");
  EXPECT_FALSE(refused->resolved);
  EXPECT_TRUE(refused->rejected);
}

// {"command":"bootstrap","args":{"a":[[...]]}} with the arguments nesting `levels` deep in all.
std::string message_with_arguments_nested(int levels) {
  std::string text = R"({"command":"bootstrap","args":{"a":)";
  text.append(static_cast<std::size_t>(levels - 1), '[');
  text.append(static_cast<std::size_t>(levels - 1), ']');
  text += "}}";
  return text;
}

TEST(BridgeCall, ArgumentsNested128LevelsOrDeeperAreRefusedBeforeTheyAreCopied) {
  auto within = parse_bridge_message(message_with_arguments_nested(127));
  ASSERT_TRUE(within);
  EXPECT_TRUE(within->arguments["a"].is_array());
  // Far past any stack: the refusal itself must not recurse.
  for (int levels : {128, 129, 100000, 1000000}) {
    auto refused = parse_bridge_message(message_with_arguments_nested(levels));
    ASSERT_FALSE(refused) << levels;
    EXPECT_EQ(refused.error(), "invalid args for command `bootstrap`: nested 128 levels or deeper") << levels;
  }
  // Deep objects count the same as deep arrays.
  std::string objects = R"({"command":"x","args":)";
  for (int i = 0; i < 200000; ++i) objects += R"({"k":)";
  objects += "1";
  objects.append(200000, '}');
  objects += "}";
  EXPECT_EQ(parse_bridge_message(objects).error(), "invalid args for command `x`: nested 128 levels or deeper");
}

TEST(BridgeCall, OnlyPagesOfThePrivateOriginInWindowMainReachTheHandler) {
  int reached = 0;
  CommandHandler handler = [&](Invocation invocation) {
    ++reached;
    invocation.responder->resolve("null");
    return true;
  };
  auto own = std::make_shared<RecordingResponder>();
  deliver_call(handler, call("bootstrap", "torvin://localhost/index.html", own));
  EXPECT_EQ(own->resolved, "null");

  for (auto [window, url] : {std::pair{"main", "https://evil.example/"}, std::pair{"main", "about:blank"},
                             std::pair{"other", "torvin://localhost/index.html"}}) {
    auto foreign = std::make_shared<RecordingResponder>();
    deliver_call(handler, call("bootstrap", url, foreign, window));
    EXPECT_EQ(foreign->rejected, "Command bootstrap not allowed on this page") << url;
  }
  EXPECT_EQ(reached, 1);
}

TEST(BridgeCall, UnknownNameIsAnsweredNotFound) {
  auto responder = std::make_shared<RecordingResponder>();
  deliver_call([](Invocation) { return false; }, call("no_such_command", "torvin://localhost/", responder));
  EXPECT_EQ(responder->rejected, "Command no_such_command not found");
  EXPECT_FALSE(responder->resolved);
}

TEST(BridgeCall, RepliesCarryTheirKindBeforeTheText) {
  EXPECT_EQ(bridge_success_reply("{\"a\":1}"), "ok:{\"a\":1}");
  EXPECT_EQ(bridge_failure_reply("Falhou: x"), "error:Falhou: x");
}

}  // namespace
}  // namespace pdv::platform
