// The bridge without any service: what it admits, the exchange it builds, and
// how a runner's outcome becomes a response or a message.

#include "commands/local_tef_bridge.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "commands/local_tef_allow_list.hpp"
#include "commands/local_tef_script.hpp"
#include "net/local_tef_endpoint.hpp"

namespace pdv::commands {
namespace {

using Outcome = std::expected<platform::HiddenProcessResult, platform::HiddenProcessError>;

// Stands in for the process that would talk to the service, so the bridge can be tested from
// request to answer without one. A request passes the allow-list, then the endpoint check, and
// becomes an exchange that the runner receives. The runner's outcome is then turned into a
// response or a user-facing message. This fake keeps a copy of each exchange and returns a preset
// outcome, by default a 200 answer. Tests that concern the outcome alone skip the runner and call
// the reading function directly.
class FakeExchangeRunner final : public platform::LocalTefExchangeRunner {
 public:
  Outcome outcome = platform::HiddenProcessResult{0, R"({"status":200,"body":"ok"})", "", false};
  std::vector<platform::LocalTefExchange> seen;
  Outcome run(const platform::LocalTefExchange& exchange) override {
    seen.push_back(exchange);
    return outcome;
  }
};

// A request that passes all checks, so a test can spoil one field and know what caused the
// refusal. The padded lower-case method also makes its users depend on normalization happening
// before the table lookup.
LocalTefRequest health(std::string endpoint = "http://localhost:6060/") {
  return LocalTefRequest{std::move(endpoint), "/health", " get ", std::nullopt, std::nullopt, 30};
}

// Describes a process that ended by itself with an exit code. Outcomes with no exit code are
// written out in full where they are needed.
Outcome exited(int code, std::string output, std::string error = {}) {
  return platform::HiddenProcessResult{code, std::move(output), std::move(error), false};
}

TEST(LocalTefBridge, BuildsTheExchangeFromTheCheckedRequest) {
  FakeExchangeRunner runner;
  auto response = perform_local_tef_request(
      LocalTefRequest{"  http://LOCALHOST:6060/api/ ", "/transactions", " post ", "tok", "{\"a\":1}", 45}, runner);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(*response, (platform::LocalTefHttpResponse{200, "ok"}));
  ASSERT_EQ(runner.seen.size(), 1u);
  const auto& exchange = runner.seen[0];
  EXPECT_EQ(exchange.method, "POST");
  // The endpoint is trimmed, its host lower-cased and its trailing slash dropped. The path starts
  // with a slash of its own, so keeping both would double it.
  EXPECT_EQ(exchange.address, "http://localhost:6060/api");
  EXPECT_EQ(exchange.path, "/transactions");
  EXPECT_EQ(exchange.token, "tok");
  EXPECT_EQ(exchange.payload, "{\"a\":1}");
  EXPECT_EQ(exchange.timeout_seconds, 45u);
  // A runner that has PowerShell gets the same request as its script.
  platform::LocalTefExchange fields = exchange;
  // The script is built from the other fields while its own is still empty, so it has to be
  // cleared here to rebuild the same text for comparison.
  fields.script.clear();
  EXPECT_EQ(exchange.script, build_local_tef_script(fields));

  // Clearing destroys the element that the reference above points to, so that reference must not
  // be used after this line.
  runner.seen.clear();
  ASSERT_TRUE(perform_local_tef_request(health(), runner));
  // An absent token or payload becomes an empty string in the exchange, so a runner has no
  // separate missing state to handle.
  EXPECT_EQ(runner.seen[0].token, "");
  EXPECT_EQ(runner.seen[0].payload, "");
}

// Limits below 3 seconds are raised to 3 and those above 180 lowered to 180, while values in
// between stay as given. The largest 64-bit value is included to show that it does not wrap around
// to a small limit.
TEST(LocalTefBridge, ClampsTheTimeLimit) {
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 3}, {2, 3}, {3, 3}, {4, 4}, {180, 180}, {181, 180}, {600, 180}, {1000, 180},
      {std::numeric_limits<std::uint64_t>::max(), 180}};
  for (auto [given, used] : cases) {
    // A fresh runner for each case makes element 0 the exchange of that case and not of the first
    // one.
    FakeExchangeRunner runner;
    auto request = health();
    request.timeout_seconds = given;
    ASSERT_TRUE(perform_local_tef_request(request, runner));
    EXPECT_EQ(runner.seen.at(0).timeout_seconds, used) << given;
  }
}

TEST(LocalTefBridge, RefusalsComeBeforeAnyExchange) {
  FakeExchangeRunner runner;
  // Turns both results into text, so a request that slips through shows up as "accepted" in the
  // failed comparison.
  auto refused = [&](LocalTefRequest request) {
    auto result = perform_local_tef_request(request, runner);
    return result ? std::string("accepted") : result.error();
  };
  auto request = health();
  request.method = "PUT";
  EXPECT_EQ(refused(request), kOperationNotAllowedText);
  request.endpoint = "https://192.168.0.2";  // refused too, but the allow-list speaks first
  EXPECT_EQ(refused(request), kOperationNotAllowedText);
  EXPECT_EQ(refused(health("https://localhost")), net::kEndpointNotHttpText);
  EXPECT_EQ(refused(health("http://192.168.0.2:6060")), net::kEndpointNotLocalText);
  EXPECT_EQ(refused(health("http://localhost:6060/?")), net::kEndpointInvalidText);
  // The pair of method and path is right here, but the order payload is absent, so the allow-list
  // refuses it.
  EXPECT_EQ(refused(LocalTefRequest{"http://localhost", "/Client/request", "POST", {}, {}, 30}), kOperationNotAllowedText);
  EXPECT_EQ(refused(LocalTefRequest{"http://localhost", "/transactions/../cancel", "POST", {}, {}, 30}),
            kOperationNotAllowedText);
  // One runner serves all the refusals above, so an empty list proves that none of them started an
  // exchange.
  EXPECT_TRUE(runner.seen.empty());
}

TEST(LocalTefBridge, MapsTheRunnersOutcome) {
  using platform::HiddenProcessError;
  using platform::HiddenProcessStage;
  // Process errors are worded by stage, and the input channel message leaves out the system
  // detail. For a failed exit the error text is searched for "timed out" in any case, and
  // otherwise the service counts as absent, even if the output holds a good answer. With exit code
  // 0 the output must be one complete answer with an integer status from 0 to 65535 and a string
  // body. The split literal stops the hex escape from taking in the letters "ed", and its stray
  // byte breaks the match.
  const std::pair<Outcome, std::string> failures[] = {
      {std::unexpected(HiddenProcessError{HiddenProcessStage::start, "No such file or directory"}),
       "Não foi possível iniciar o conector TEF: No such file or directory"},
      {std::unexpected(HiddenProcessError{HiddenProcessStage::input_channel, "Too many open files"}),
       "Canal de comunicação com o TEF indisponível"},
      {std::unexpected(HiddenProcessError{HiddenProcessStage::write_input, "Broken pipe"}),
       "Não foi possível consultar o conector TEF: Broken pipe"},
      {std::unexpected(HiddenProcessError{HiddenProcessStage::wait, "Interrupted"}),
       "Falha ao aguardar o conector TEF: Interrupted"},
      {exited(1, "", "Exception: The Operation Timed Out.\r\n"), std::string(kTefTimedOutText)},
      {exited(1, "", "O tempo limite da operação foi atingido (timed out)"), std::string(kTefTimedOutText)},
      {exited(1, "", "A task was canceled."), std::string(kTefNoServiceText)},
      {exited(1, "", "No connection could be made because the target machine actively refused it"),
       std::string(kTefNoServiceText)},
      {exited(1, "{\"status\":200,\"body\":\"\"}", ""), std::string(kTefNoServiceText)},
      {exited(255, "", "tim\xFF" "ed out"), std::string(kTefNoServiceText)},
      {platform::HiddenProcessResult{std::nullopt, "", "", false}, std::string(kTefNoServiceText)},
      {platform::HiddenProcessResult{std::nullopt, "", "", true}, std::string(kTefTimedOutText)},
      {exited(0, ""), std::string(kTefInvalidAnswerText)},
      {exited(0, "\r\n"), std::string(kTefInvalidAnswerText)},
      {exited(0, "not json"), std::string(kTefInvalidAnswerText)},
      {exited(0, R"({"status":70000,"body":""})"), std::string(kTefInvalidAnswerText)},
      {exited(0, R"({"status":-1,"body":""})"), std::string(kTefInvalidAnswerText)},
      {exited(0, R"({"status":200.0,"body":""})"), std::string(kTefInvalidAnswerText)},
      {exited(0, R"({"status":"200","body":""})"), std::string(kTefInvalidAnswerText)},
      {exited(0, R"({"status":200})"), std::string(kTefInvalidAnswerText)},
      {exited(0, R"({"status":200,"body":null})"), std::string(kTefInvalidAnswerText)},
      {exited(0, R"({"status":200,"body":"a","status":201})"), std::string(kTefInvalidAnswerText)},
      {exited(0, R"({"status":200,"body":"a"} x)"), std::string(kTefInvalidAnswerText)},
      {exited(0, R"([200,"a","b"])"), std::string(kTefInvalidAnswerText)},
  };
  for (const auto& [outcome, message] : failures) {
    auto result = read_local_tef_outcome(outcome);
    // A success must stop the test here, because reading the error of a result that holds a value
    // is undefined behaviour.
    ASSERT_FALSE(result) << message;
    EXPECT_EQ(result.error(), message);
  }

  // Accepted answers may be an object with keys in another order and extra ones, or an array of
  // exactly status and body. The line ending after the JSON is allowed. Text on the error stream
  // is ignored when the exit code is 0. Neither 404 nor 503 is a failure at this level: the status
  // is passed on for the caller to judge.
  const std::pair<Outcome, platform::LocalTefHttpResponse> answers[] = {
      {exited(0, "{\"status\":200,\"body\":\"{\\\"ok\\\":true}\"}\r\n"), {200, "{\"ok\":true}"}},
      {exited(0, R"({"body":"<html>nope</html>","extra":[1],"status":404})"), {404, "<html>nope</html>"}},
      {exited(0, R"([503,""])"), {503, ""}},
      {exited(0, R"({"status":0,"body":"x"})"), {0, "x"}},
      {exited(0, R"({"status":65535,"body":"\u00e9"})"), {65535, "\xC3\xA9"}},
      {exited(0, R"({"status":200,"body":"a"})", "a warning on the error stream"), {200, "a"}},
  };
  for (const auto& [outcome, expected] : answers) {
    auto result = read_local_tef_outcome(outcome);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, expected);
  }
}

TEST(LocalTefBridge, WritesTheResponseForThePage) {
  // Status is written before body. Quotes and line breaks are escaped, while the accented letter
  // and the angle brackets stay as they are.
  EXPECT_EQ(platform::local_tef_http_response_to_json({404, "<p>\"n\u00e3o\"\n</p>"}),
            "{\"status\":404,\"body\":\"<p>\\\"n\u00e3o\\\"\\n</p>\"}");
  EXPECT_EQ(platform::local_tef_http_response_to_json({200, ""}), R"({"status":200,"body":""})");
}

}  // namespace
}  // namespace pdv::commands
