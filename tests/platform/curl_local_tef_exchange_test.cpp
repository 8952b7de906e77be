// The stand-in for the PowerShell exchange against fake card-payment services
// on 127.0.0.1: what reaches the service, what comes back, and how the bridge
// reads it.

#include "platform/linux/curl_local_tef_exchange.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "commands/local_tef_bridge.hpp"

namespace pdv::platform {
namespace {

using commands::LocalTefRequest;

struct SeenRequest {
  std::string method;
  std::string target;
  std::optional<std::string> authorization;
  std::optional<std::string> content_type;
  std::optional<std::string> accept;
  bool has_content_length = false;
  std::string content_length;
};

// A fake service on a free port of 127.0.0.1 that records every request.
class FakeService {
 public:
  FakeService() {
    // Recorded before the handler runs, so the entry exists once the client
    // has its answer.
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard lock(mutex_);
      SeenRequest seen{request.method, request.target, {}, {}, {}, false, {}};
      if (request.has_header("Authorization")) seen.authorization = request.get_header_value("Authorization");
      if (request.has_header("Content-Type")) seen.content_type = request.get_header_value("Content-Type");
      if (request.has_header("Accept")) seen.accept = request.get_header_value("Accept");
      seen.has_content_length = request.has_header("Content-Length");
      seen.content_length = request.get_header_value("Content-Length");
      seen_.push_back(std::move(seen));
      return httplib::Server::HandlerResponse::Unhandled;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeService() {
    release();
    server_.stop();
    thread_.join();
  }

  httplib::Server& server() { return server_; }
  int port() const { return port_; }
  std::string address(std::string_view host = "127.0.0.1") const {
    return "http://" + std::string(host) + ":" + std::to_string(port_);
  }
  std::vector<SeenRequest> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // Blocks a handler until the test ends (or ten seconds pass).
  void hold() {
    std::unique_lock lock(mutex_);
    released_cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    released_cv_.notify_all();
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  std::vector<SeenRequest> seen_;
};

LocalTefExchange exchange(std::string method, std::string address, std::string path, std::string token = {},
                          std::string payload = {}, std::uint64_t timeout = 5) {
  return LocalTefExchange{std::move(method), std::move(address), std::move(path), std::move(token),
                          std::move(payload), timeout, {}};
}

TEST(CurlLocalTefExchange, GetSendsAcceptNoBodyAndNoAuthorizationWithoutAToken) {
  FakeService service;
  service.server().Get("/health", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{\"ok\":true}", "application/json");
  });
  CurlLocalTefExchangeRunner runner;
  auto outcome = runner.run(exchange("GET", service.address(), "/health", "", "{\"ignored\":true}"));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exit_code, 0);
  EXPECT_EQ(outcome->standard_output, "{\"status\":200,\"body\":\"{\\\"ok\\\":true}\"}\n");
  const auto seen = service.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].accept, "application/json");
  EXPECT_FALSE(seen[0].authorization);
  EXPECT_FALSE(seen[0].content_type);
  EXPECT_FALSE(seen[0].has_content_length);
}

TEST(CurlLocalTefExchange, TokenBecomesABearerHeader) {
  FakeService service;
  service.server().Get("/Client/login", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("", "text/plain");
  });
  CurlLocalTefExchangeRunner runner;
  ASSERT_TRUE(runner.run(exchange("GET", service.address(), "/Client/login", "s3cr3t")));
  ASSERT_EQ(service.seen().size(), 1u);
  EXPECT_EQ(service.seen()[0].authorization, "Bearer s3cr3t");
}

TEST(CurlLocalTefExchange, TokenWithALineBreakSendsNothing) {
  FakeService service;
  CurlLocalTefExchangeRunner runner;
  auto outcome = runner.run(exchange("GET", service.address(), "/health", "a\r\nX-Injected: 1"));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exit_code, 1);
  EXPECT_EQ(outcome->standard_error.find("X-Injected"), std::string::npos);
  EXPECT_TRUE(service.seen().empty());
}

TEST(CurlLocalTefExchange, PostSendsThePayloadAsJsonAndAnEmptyBodyWithoutOne) {
  FakeService service;
  std::vector<std::string> bodies;  // read before the answer goes out
  service.server().Post("/transactions", [&](const httplib::Request& request, httplib::Response& response) {
    bodies.push_back(request.body);
    response.status = 201;
    response.set_content("created", "text/plain");
  });
  CurlLocalTefExchangeRunner runner;
  const std::string payload = "{\"valor\":\"ação\"}";
  auto with_payload = runner.run(exchange("POST", service.address(), "/transactions", "", payload));
  ASSERT_TRUE(with_payload);
  EXPECT_EQ(with_payload->standard_output, "{\"status\":201,\"body\":\"created\"}\n");
  auto without = runner.run(exchange("POST", service.address(), "/transactions"));
  ASSERT_TRUE(without);
  EXPECT_EQ(without->exit_code, 0);

  const auto seen = service.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0], payload);
  EXPECT_EQ(seen[0].content_type, "application/json; charset=utf-8");
  EXPECT_EQ(bodies[1], "");
  EXPECT_EQ(seen[1].content_type, "application/json; charset=utf-8");
  EXPECT_EQ(seen[1].content_length, "0");
}

TEST(CurlLocalTefExchange, RedirectIsAnsweredNotFollowed) {
  FakeService service;
  std::atomic<int> followed = 0;
  service.server().Get("/health", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/elsewhere", 302);
  });
  service.server().Get("/elsewhere", [&](const httplib::Request&, httplib::Response& response) {
    ++followed;
    response.set_content("moved", "text/plain");
  });
  CurlLocalTefExchangeRunner runner;
  auto outcome = runner.run(exchange("GET", service.address(), "/health"));
  ASSERT_TRUE(outcome);
  auto response = commands::read_local_tef_outcome(outcome);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(followed, 0);
}

TEST(CurlLocalTefExchange, ErrorStatusWithHtmlIsAResponse) {
  FakeService service;
  service.server().Get("/Client/response", [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
    response.set_content("<html><body>Não achei</body></html>", "text/html");
  });
  CurlLocalTefExchangeRunner runner;
  auto response = commands::read_local_tef_outcome(runner.run(exchange("GET", service.address(), "/Client/response")));
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(*response, (LocalTefHttpResponse{404, "<html><body>Não achei</body></html>"}));
}

TEST(CurlLocalTefExchange, BodyThatIsNotUtf8ComesBackReplaced) {
  FakeService service;
  service.server().Get("/health", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("a\xFF" "b", "text/plain");
  });
  CurlLocalTefExchangeRunner runner;
  auto response = commands::read_local_tef_outcome(runner.run(exchange("GET", service.address(), "/health")));
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->body, "a\xEF\xBF\xBD" "b");
}

TEST(CurlLocalTefExchange, CancelIdentifierIsSentEscapedAsItWouldBeOnWindows) {
  EXPECT_EQ(escape_request_path("/transactions/a b/cancel"), "/transactions/a%20b/cancel");
  EXPECT_EQ(escape_request_path("/transactions/a%2Fb/cancel"), "/transactions/a%2Fb/cancel");
  EXPECT_EQ(escape_request_path("/transactions/100%/cancel"), "/transactions/100%25/cancel");
  EXPECT_EQ(escape_request_path("/transactions/caf\xC3\xA9\"{|}/cancel"), "/transactions/caf%C3%A9%22%7B%7C%7D/cancel");

  FakeService service;
  service.server().Post(".*", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("cancelled", "text/plain");
  });
  CurlLocalTefExchangeRunner runner;
  auto response = commands::read_local_tef_outcome(
      runner.run(exchange("POST", service.address(), "/transactions/a b%2F/cancel")));
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 200);
  ASSERT_EQ(service.seen().size(), 1u);
  EXPECT_EQ(service.seen()[0].target, "/transactions/a%20b%2F/cancel");
}

TEST(CurlLocalTefExchange, LocalhostReachesTheLoopbackService) {
  FakeService service;
  service.server().Get("/health", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("here", "text/plain");
  });
  auto response = commands::perform_local_tef_request(
      LocalTefRequest{"http://localhost:" + std::to_string(service.port()) + "/", "/health", "get", {}, {}, 5});
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(*response, (LocalTefHttpResponse{200, "here"}));
}

TEST(CurlLocalTefExchange, ProxyOfTheEnvironmentIsNotUsed) {
  FakeService service;
  service.server().Get("/health", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("direct", "text/plain");
  });
  ::setenv("http_proxy", "http://127.0.0.1:9", 1);
  ::setenv("HTTP_PROXY", "http://127.0.0.1:9", 1);
  ::setenv("no_proxy", "", 1);
  CurlLocalTefExchangeRunner runner;
  auto response = commands::read_local_tef_outcome(runner.run(exchange("GET", service.address(), "/health")));
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  ::unsetenv("no_proxy");
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->body, "direct");
}

TEST(CurlLocalTefExchange, SlowServiceEndsWithTheTimeOutMessage) {
  FakeService service;
  service.server().Get("/Client/response", [&](const httplib::Request&, httplib::Response& response) {
    service.hold();
    response.set_content("late", "text/plain");
  });
  const auto started = std::chrono::steady_clock::now();
  auto response = commands::perform_local_tef_request(
      LocalTefRequest{service.address(), "/Client/response", "GET", {}, {}, 0});  // clamped to 3 s
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(), commands::kTefTimedOutText);
  EXPECT_GE(took, std::chrono::milliseconds(2900));
}

TEST(CurlLocalTefExchange, NothingListeningMeansNoCompatibleService) {
  int port = 0;
  {
    FakeService closed;  // a port that was free a moment ago
    port = closed.port();
  }
  auto response = commands::perform_local_tef_request(
      LocalTefRequest{"http://127.0.0.1:" + std::to_string(port), "/health", "GET", {}, {}, 3});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(), commands::kTefNoServiceText);
}

}  // namespace
}  // namespace pdv::platform
