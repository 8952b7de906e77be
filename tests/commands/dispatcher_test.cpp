// dispatch_command as the page meets it: which names it takes, who may call (through the bridge),
// full screen on the calling window, one answer per call whatever happens.

#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>

#include "commands/command_harness.hpp"
#include "commands/task_boundary.hpp"

namespace pdv::testing {
namespace {

using nlohmann::json;

TEST(Dispatcher, UnknownNamesAreNotHandledNorAnswered) {
  CommandHarness harness;
  for (std::string name : {"Bootstrap", "bootstrap ", "", "open_download_page", "setFullscreen"}) {
    auto started = harness.start(name, json::object());
    EXPECT_FALSE(started.handled) << '"' << name << '"';
    EXPECT_EQ(started.responder->answer_count(), 0);
  }
  EXPECT_EQ(harness.call("bootstrap ", json::object()), failure("Command bootstrap  not found"));
}

TEST(Dispatcher, OnlyTheMainWindowShowingTheHostPageMayCall) {
  CommandHarness harness;
  struct Caller {
    const char* window;
    const char* url;
    bool allowed;
  };
  const Caller callers[] = {
      {"main", "torvin://localhost/index.html", true},
      {"main", "torvin://localhost/", true},
      {"main", "torvin://localhost", true},
      {"other", "torvin://localhost/index.html", false},
      {"Main", "torvin://localhost/index.html", false},
      {"main", "https://erp.example.com/", false},
      {"main", "http://localhost:1420/", false},
      {"main", "torvin://localhost.example.com/", false},
      {"main", "torvin://localhost@example.com/", false},
      {"main", "torvin://localhost:8080/", false},
      {"main", "TORVIN://localhost/", false},
      {"main", "", false},
      {"main", "about:blank", false},
  };
  for (const Caller& caller : callers) {
    auto responder = harness.deliver("open_downloads_page", json{{"url", "https://a/downloads"}}, caller.window, caller.url);
    auto answer = responder->wait();
    ASSERT_TRUE(answer);
    if (caller.allowed) {
      EXPECT_EQ(*answer, success("null")) << caller.window << " " << caller.url;
    } else {
      EXPECT_EQ(*answer, failure("Command open_downloads_page not allowed on this page"))
          << caller.window << " " << caller.url;
    }
  }
  // Only the allowed calls reached the opener.
  EXPECT_EQ(harness.url_opener.opened.size(), 3u);

  auto refused = harness.deliver("set_fullscreen", json{{"fullscreen", true}}, "main", "https://erp.example.com/");
  EXPECT_EQ(*refused->wait(), failure("Command set_fullscreen not allowed on this page"));
  EXPECT_TRUE(harness.windows.requests.empty());
}

TEST(Dispatcher, SetFullscreenSwitchesTheCallingWindowAtOnce) {
  CommandHarness harness;
  auto on = harness.start("set_fullscreen", json{{"fullscreen", true}, {"window", "other"}});
  ASSERT_TRUE(on.handled);
  // Answered before dispatch_command returned: no task was made.
  EXPECT_EQ(on.responder->answer_count(), 1);
  EXPECT_EQ(*on.responder->wait(), success("null"));
  EXPECT_EQ(harness.call("set_fullscreen", json{{"fullscreen", false}}), success("null"));
  std::vector<std::pair<std::string, bool>> expected{{"main", true}, {"main", false}};
  EXPECT_EQ(harness.windows.requests, expected);
}

TEST(Dispatcher, SetFullscreenRefusals) {
  CommandHarness harness;
  EXPECT_EQ(harness.call("set_fullscreen", json::object()),
            failure("invalid args `fullscreen` for command `set_fullscreen`: command set_fullscreen missing "
                    "required key fullscreen"));
  EXPECT_EQ(harness.call("set_fullscreen", json{{"fullscreen", 1}}),
            failure("invalid args `fullscreen` for command `set_fullscreen`: invalid type: integer `1`, expected a "
                    "boolean"));
  harness.windows.refusal = "the event loop is closed";
  EXPECT_EQ(harness.call("set_fullscreen", json{{"fullscreen", true}}), failure("the event loop is closed"));
  EXPECT_TRUE(harness.windows.requests.empty());
}

TEST(Dispatcher, ACommandNeedingTheStateFailsWhenNoneIsRegistered) {
  CommandHarness harness;
  harness.forget_state();
  EXPECT_EQ(harness.call("get_sync_status"),
            failure("the application state is not registered for command get_sync_status"));
}

TEST(Dispatcher, TwoCallsAtOnceAreAnsweredIndependently) {
  CommandHarness harness;
  // The first call is held inside its task; the second, made later, is
  // answered first, and the first is answered once it is let go.
  std::latch release(1);
  std::latch holding(1);
  harness.url_opener.before_open = [&](std::string_view url) {
    if (url == "https://held/downloads") {
      holding.count_down();
      release.wait();
    }
  };
  auto held = harness.start("open_downloads_page", json{{"url", "https://held/downloads"}});
  ASSERT_TRUE(held.handled);
  holding.wait();
  auto quick = harness.start("open_downloads_page", json{{"url", "https://quick/downloads"}});
  ASSERT_TRUE(quick.handled);
  EXPECT_EQ(*quick.responder->wait(), success("null"));
  EXPECT_EQ(held.responder->answer_count(), 0);
  release.count_down();
  EXPECT_EQ(*held.responder->wait(), success("null"));
  EXPECT_EQ(held.responder->answer_count(), 1);
  EXPECT_EQ(quick.responder->answer_count(), 1);
}

TEST(Dispatcher, ACallThatNoPoolTakesIsStillAnswered) {
  CommandHarness harness;
  commands::TaskPool stopped(1);
  stopped.stop();
  commands::CommandServices services{stopped,
                                     harness.blocking,
                                     harness.url_opener,
                                     harness.print_scripts,
                                     harness.tef_exchanges,
                                     harness.clock};
  auto responder = std::make_shared<RecordingResponder>();
  platform::Invocation invocation{.command = "open_downloads_page",
                                  .window_label = "main",
                                  .page_url = std::string(kHostPage),
                                  .arguments = json{{"url", "https://a/downloads"}},
                                  .responder = responder,
                                  .state = nullptr,
                                  .windows = nullptr};
  ASSERT_TRUE(commands::dispatch_command_on(std::move(invocation), services));
  EXPECT_EQ(*responder->wait(), failure(std::string(commands::kDroppedCallText)));
  EXPECT_EQ(responder->answer_count(), 1);
  EXPECT_TRUE(harness.url_opener.opened.empty());
}

TEST(TaskBoundary, AnExceptionIsAnsweredAndPoisonsTheLockItHeld) {
  StartedDatabase database;
  auto responder = std::make_shared<RecordingResponder>();
  commands::answer_with(commands::CallAnswer(responder), "get_sync_status", [&]() -> commands::CommandOutcome {
    auto guard = database.state().lock();
    if (!guard) return std::unexpected(guard.error());
    throw std::runtime_error("disk on fire");
  });
  EXPECT_EQ(*responder->wait(), failure("command get_sync_status failed unexpectedly: disk on fire"));
  EXPECT_EQ(responder->answer_count(), 1);
  auto later = database.state().lock();
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error(), "poisoned lock: another task failed inside");
}

TEST(TaskBoundary, AnExceptionOutsideTheLockLeavesItUsable) {
  StartedDatabase database;
  auto responder = std::make_shared<RecordingResponder>();
  commands::answer_with(commands::CallAnswer(responder), "print_system_document",
                        []() -> commands::CommandOutcome { throw 42; });
  EXPECT_EQ(*responder->wait(), failure("command print_system_document failed unexpectedly: unknown exception"));
  EXPECT_TRUE(database.state().lock());
}

}  // namespace
}  // namespace pdv::testing
