// dispatch_command as the page meets it: which names it takes, who may call (through the bridge),
// full screen on the calling window, one answer per call whatever happens.

#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <optional>
#include <stdexcept>
#include <thread>

#include "commands/command_harness.hpp"
#include "commands/task_boundary.hpp"

namespace pdv::testing {
namespace {

using nlohmann::json;

TEST(Dispatcher, UnknownNamesAreNotHandledNorAnswered) {
  CommandHarness harness;
  // Near misses of real names: a capital, a trailing blank, nothing at all, a missing `s`, and
  // camel case.
  for (std::string name : {"Bootstrap", "bootstrap ", "", "open_download_page", "setFullscreen"}) {
    auto started = harness.start(name, json::object());
    EXPECT_FALSE(started.handled) << '"' << name << '"';
    EXPECT_EQ(started.responder->answer_count(), 0);
  }
  // The message repeats the name exactly as sent, so its trailing blank gives two spaces before
  // `not found`.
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
    // Stops here on a missing answer, because the optional is dereferenced next.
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

  // The caller is checked for set_fullscreen as well, and before the window is touched: no request
  // is recorded.
  auto refused = harness.deliver("set_fullscreen", json{{"fullscreen", true}}, "main", "https://erp.example.com/");
  EXPECT_EQ(*refused->wait(), failure("Command set_fullscreen not allowed on this page"));
  EXPECT_TRUE(harness.windows.requests.empty());
}

TEST(Dispatcher, SetFullscreenSwitchesTheCallingWindowAtOnce) {
  CommandHarness harness;
  // The extra `window` argument names another window and has no effect; the switch goes to the
  // label of the calling window, as the recorded `main` shows.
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
  // The number 1 is not taken for true: the argument must be a JSON boolean.
  EXPECT_EQ(harness.call("set_fullscreen", json{{"fullscreen", 1}}),
            failure("invalid args `fullscreen` for command `set_fullscreen`: invalid type: integer `1`, expected a "
                    "boolean"));
  // From here the fake itself refuses, and its text must reach the page unchanged.
  harness.windows.refusal = "the event loop is closed";
  EXPECT_EQ(harness.call("set_fullscreen", json{{"fullscreen", true}}), failure("the event loop is closed"));
  // The first two calls failed on their arguments before reaching the window, and the third was
  // refused by the fake, which records nothing then.
  EXPECT_TRUE(harness.windows.requests.empty());
}

TEST(Dispatcher, ACommandNeedingTheStateFailsWhenNoneIsRegistered) {
  CommandHarness harness;
  // Clears the harness's pointer; the call still has to end in an answer that names the command,
  // not in a null dereference.
  harness.forget_state();
  EXPECT_EQ(harness.call("get_sync_status"),
            failure("the application state is not registered for command get_sync_status"));
}

TEST(Dispatcher, TwoCallsAtOnceAreAnsweredIndependently) {
  CommandHarness harness;
  // The first call is held inside its task; the second, made later, is
  // answered first, and the first is answered once it is let go.
  std::latch release(1);
  // Both latches are destroyed before the harness and its pools, so no call may still be inside
  // the hook when the test ends.
  std::latch holding(1);
  harness.url_opener.before_open = [&](std::string_view url) {
    if (url == "https://held/downloads") {
      holding.count_down();
      release.wait();
    }
  };
  auto held = harness.start("open_downloads_page", json{{"url", "https://held/downloads"}});
  ASSERT_TRUE(held.handled);
  // Makes sure the first call has really entered its task. Otherwise its missing answer below
  // could simply mean that no worker had started it yet.
  holding.wait();
  auto quick = harness.start("open_downloads_page", json{{"url", "https://quick/downloads"}});
  ASSERT_TRUE(quick.handled);
  EXPECT_EQ(*quick.responder->wait(), success("null"));
  // Cannot be a matter of timing: the held call stays inside the hook until `release` is counted
  // down.
  EXPECT_EQ(held.responder->answer_count(), 0);
  release.count_down();
  EXPECT_EQ(*held.responder->wait(), success("null"));
  // Checked once both have been answered, so that neither call picked up the other's answer as a
  // second one.
  EXPECT_EQ(held.responder->answer_count(), 1);
  EXPECT_EQ(quick.responder->answer_count(), 1);
}

TEST(Dispatcher, ACallThatNoPoolTakesIsStillAnswered) {
  CommandHarness harness;
  commands::TaskPool stopped(1);
  // Stopped before the dispatch, so the pool cannot take the job at all; this differs from a job
  // that is queued and then dropped.
  stopped.stop();
  // The stopped pool stands in the place of the workers, where open_downloads_page would run; the
  // other services are the harness's own.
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
  // The name is known, so the call counts as handled even though its job cannot run.
  ASSERT_TRUE(commands::dispatch_command_on(std::move(invocation), services));
  EXPECT_EQ(*responder->wait(), failure(std::string(commands::kDroppedCallText)));
  // Refusing the job and letting go of it must not each give an answer.
  EXPECT_EQ(responder->answer_count(), 1);
  EXPECT_TRUE(harness.url_opener.opened.empty());
}

// The aggregate id and the idempotency key are derived from `id`: `e1` gives `s-e1` and `k-e1`.
// Events with different ids therefore differ in all three, and the other fields stay the same.
json sale_event(const std::string& id) {
  return json{{"eventId", id},          {"tenantId", "t1"},         {"companyId", "c1"},
              {"businessUnitId", "b1"}, {"terminalId", "term1"},     {"userId", "u1"},
              {"deviceId", "d1"},       {"aggregateType", "Sale"},   {"aggregateId", "s-" + id},
              {"eventType", "SALE_COMPLETED"}, {"payload", {{"total", "10.50"}}},
              {"occurredAt", "2026-01-01T10:00:00.000Z"}, {"createdAt", "2026-01-01T10:00:00.000Z"},
              {"idempotencyKey", "k-" + id}};
}

TEST(Dispatcher, QuickStoreCommandsAreAnsweredBeforeDispatchReturnsWhenTheStoreIsFree) {
  CommandHarness harness;
  auto enqueued = harness.start("enqueue_sync_event", json{{"event", sale_event("e1")}});
  ASSERT_TRUE(enqueued.handled);
  // Read without waiting first: the answer must already be there when start() returns, which means
  // that the command ran on this thread.
  EXPECT_EQ(enqueued.responder->answer_count(), 1);
  EXPECT_EQ(*enqueued.responder->wait(), success("1"));

  auto status = harness.start("get_sync_status", json::object());
  ASSERT_TRUE(status.handled);
  EXPECT_EQ(status.responder->answer_count(), 1);
  EXPECT_TRUE(status.responder->wait()->succeeded);

  // The store is free again afterwards, for the workers too.
  EXPECT_TRUE(harness.call("get_due_sync_events", json{{"limit", 10}}).succeeded);
  // The guard is a temporary and is released at the end of this statement.
  EXPECT_TRUE(harness.state().lock());
}

TEST(Dispatcher, AQuickStoreCommandWaitsOnAWorkerWhileAnotherThreadHoldsTheStore) {
  CommandHarness harness;
  std::latch holding(1);
  std::latch release(1);
  // The store is held by another thread, because the test's own thread has to stay free to make
  // the call that must not block.
  std::jthread holder([&] {
    auto guard = harness.state().lock();
    holding.count_down();
    release.wait();
  });
  // Without this the call could find the store still free and be answered at once.
  holding.wait();
  // start() and not call(), which would wait for an answer that cannot come before `release` is
  // counted down below.
  auto status = harness.start("get_sync_status", json::object());
  ASSERT_TRUE(status.handled);
  // Not run on the caller: it would have had to wait for the holder there.
  EXPECT_EQ(status.responder->answer_count(), 0);
  release.count_down();
  EXPECT_TRUE(status.responder->wait()->succeeded);
  holder.join();

  // A poisoned store is not taken on the caller either; the worker says why.
  harness.state().lock()->poison();
  // Nothing blocks here: the guard used for poisoning was a temporary and is already released, so
  // the calls fail on the mark and not on a held lock.
  EXPECT_EQ(harness.call("get_sync_status"), failure("poisoned lock: another task failed inside"));
  EXPECT_EQ(harness.call("enqueue_sync_event", json{{"event", sale_event("e2")}}),
            failure("poisoned lock: another task failed inside"));
}

TEST(Dispatcher, AQuickStoreCommandNeverOvertakesAStoreCallMadeBeforeIt) {
  CommandHarness harness;
  // One worker, kept busy, so the first enqueue (sent while another thread
  // holds the store) still waits in the queue once the store is free.
  commands::TaskPool one(1);
  // These services keep their own pending_store_tasks, which is the count read further down; calls
  // made through the harness would not show in it.
  commands::CommandServices services{one, harness.blocking, harness.url_opener, harness.print_scripts,
                                     harness.tef_exchanges, harness.clock};
  std::latch release(1);
  // Occupies the only worker until `release`, so whatever is queued meanwhile stays queued.
  one.submit([&] { release.wait(); });
  // Optional, so that reset() can end the thread at a chosen point: destroying a jthread joins it,
  // after which its guard on the store is certainly gone.
  std::optional<std::jthread> holder;
  std::latch holding(1);
  std::latch let_go(1);
  holder.emplace([&] {
    auto guard = harness.state().lock();
    holding.count_down();
    let_go.wait();
  });
  holding.wait();
  // Sends through the one-worker services and returns without waiting, so the test can look at the
  // answer count straight away.
  auto send = [&](const std::string& id) {
    auto responder = std::make_shared<RecordingResponder>();
    platform::Invocation invocation{.command = "enqueue_sync_event",
                                    .window_label = "main",
                                    .page_url = std::string(kHostPage),
                                    .arguments = json{{"event", sale_event(id)}},
                                    .responder = responder,
                                    .state = harness.database().shared_state(),
                                    .windows = nullptr};
    EXPECT_TRUE(commands::dispatch_command_on(std::move(invocation), services));
    return responder;
  };
  // Sent while the store is held, so it goes to the queue, behind the job that keeps the worker
  // busy.
  auto first = send("first");
  let_go.count_down();
  holder.reset();
  // Shows that the store really is free, so the second call cannot be queued because of a held
  // lock. The guard is released at once, or this line would itself cause what it rules out.
  ASSERT_TRUE(harness.state().try_lock_if_free());
  auto second = send("second");
  // Both are still open: the second had a free store and yet was queued, because the first was
  // pending.
  EXPECT_EQ(first->answer_count(), 0);
  EXPECT_EQ(second->answer_count(), 0);
  release.count_down();
  // The answers give the order in which the store took the events. Had the second been run on the
  // caller, it would have received 1 and the first 2.
  EXPECT_EQ(*first->wait(), success("1"));
  EXPECT_EQ(*second->wait(), success("2"));
  // Once nothing is pending, the next one is answered on the caller again. A
  // task stops counting when the worker lets go of it, just after it answered.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls with a deadline, so a count that never falls to zero ends in the failed assertion below
  // and not in an endless loop.
  while (!services.pending_store_tasks.none() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(services.pending_store_tasks.none());
  auto third = send("third");
  // Read right after the dispatch, with no wait: the way over the caller is open again once the
  // pending count is back at zero.
  EXPECT_EQ(third->answer_count(), 1);
  EXPECT_EQ(*third->wait(), success("3"));
}

TEST(PendingStoreTasks, TheWaitAtTheEndLastsWhileATaskIsPendingAndNoLonger) {
  using std::chrono::milliseconds;
  commands::PendingStoreTasks tasks;
  // With nothing pending, even a limit of zero succeeds.
  EXPECT_TRUE(tasks.wait_for_none(milliseconds(0)));

  // The task counts as pending for as long as its token lives; the optional allows ending it early
  // with reset().
  std::optional<commands::PendingStoreTasks::Token> held(tasks.add());
  // The token is held throughout, so this has to run into its limit and report false.
  EXPECT_FALSE(tasks.wait_for_none(milliseconds(20)));

  // The delay gives the wait below time to begin first, so that it is normally woken by the
  // token's end. This thread is declared after `held` and `tasks`, so it is joined before they go.
  std::jthread ends([&] {
    std::this_thread::sleep_for(milliseconds(30));
    held.reset();
  });
  // The limit is far above the 30 ms needed, so a slow machine does not fail the test.
  EXPECT_TRUE(tasks.wait_for_none(milliseconds(10'000)));
  EXPECT_TRUE(tasks.none());
}

// Arguments whose arrays and objects nest `levels` deep, the arguments
// object itself counted: an event whose payload holds the rest as arrays.
json event_nested(int levels) {
  // The empty array is already the third level, after the arguments object and the event.
  json payload = json::array();
  // Each round adds one array, so 3 levels need no round and 4 need one: arguments, event, outer
  // array, inner array.
  for (int level = 4; level <= levels; ++level) {
    json outer = json::array();
    outer.push_back(std::move(payload));
    // Moved at each step; copying would walk the whole nesting again each round and, at 100,000
    // levels, recurse that deep.
    payload = std::move(outer);
  }
  json event = sale_event("deep");
  event["payload"] = std::move(payload);
  return json{{"event", std::move(event)}};
}

TEST(Dispatcher, ArgumentsHandedInAsAValueAreHeldToTheBridgesNestingBound) {
  // A value that never went through the bridge's parser (a test, a benchmark,
  // a second window) meets the same bound and the same message.
  CommandHarness harness;
  const std::string refused = "invalid args for command `enqueue_sync_event`: nested 128 levels or deeper";
  // 127 levels is the deepest that passes and 128 the first that is refused, so the two calls pin
  // the bound from both sides.
  EXPECT_EQ(harness.call("enqueue_sync_event", event_nested(127)), success("1"));
  EXPECT_EQ(harness.call("enqueue_sync_event", event_nested(128)), failure(refused));
  // Far past any stack: refused, not copied or walked.
  EXPECT_EQ(harness.call("enqueue_sync_event", event_nested(100'000)), failure(refused));
  // The first 12 characters end right after the count: just the event with 127 levels was stored.
  EXPECT_EQ(harness.call("get_sync_status").value.substr(0, 12), R"({"pending":1)");
}

TEST(Dispatcher, ArgumentsHandedInAsAValueMustBeUtf8AsTheBridgesTextRouteRequires) {
  // Bytes that are not UTF-8, wherever they sit in the arguments, are refused
  // with the bridge's message before the command runs, so no store keeps them.
  CommandHarness harness;
  // In UTF-8 the byte E9 opens a sequence of three, and here the text ends right after it.
  const std::string bad = "caf\xe9";
  // Puts the bytes several levels down, in an object within an array within the payload, where a
  // check of the top level alone would not find them.
  json deep_payload = sale_event("bad-payload");
  deep_payload["payload"] = json{{"lines", json::array({json{{"name", bad}}})}};
  // The bytes appear as a value, as a key that the command does not ask for, and deep inside an
  // event.
  const std::pair<std::string, json> cases[] = {
      {"append_local_log", json{{"level", "INFO"}, {"category", "sync"}, {"message", bad}}},
      {"append_local_log", json{{"level", "INFO"}, {"category", "sync"}, {"message", "m"}, {bad, "x"}}},
      {"enqueue_sync_event", json{{"event", deep_payload}}},
  };
  for (const auto& [command, args] : cases) {
    EXPECT_EQ(harness.call(command, args), failure("invalid bridge message")) << command;
  }
  // Read back from both stores: no log line was written, and the status below counts no pending
  // event.
  EXPECT_EQ(harness.call("list_local_logs", json{{"limit", 10}}), success("[]"));
  EXPECT_EQ(harness.call("get_sync_status").value.substr(0, 12), R"({"pending":0)");
}

TEST(TaskBoundary, AnExceptionIsAnsweredAndPoisonsTheLockItHeld) {
  StartedDatabase database;
  auto responder = std::make_shared<RecordingResponder>();
  // The body throws while its guard is still held, so the guard is released by stack unwinding.
  // The exception must stop inside answer_with and become the answer.
  commands::answer_with(commands::CallAnswer(responder), "get_sync_status", [&]() -> commands::CommandOutcome {
    auto guard = database.state().lock();
    if (!guard) return std::unexpected(guard.error());
    throw std::runtime_error("disk on fire");
  });
  EXPECT_EQ(*responder->wait(), failure("command get_sync_status failed unexpectedly: disk on fire"));
  EXPECT_EQ(responder->answer_count(), 1);
  auto later = database.state().lock();
  // error() may be read only when the result holds no guard, so the test stops here otherwise.
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error(), "poisoned lock: another task failed inside");
}

// A result that is one text reaches a responder as that text; one that takes
// JSON only gets it as a JSON string (the default of resolve_text).
TEST(TaskBoundary, ATextResultGoesToTheResponderAsItIs) {
  // The prefix records which of the three functions was called. There is no lock and no waiting
  // here, so the test depends on answer_with answering before it returns.
  class TextResponder final : public platform::Responder {
   public:
    void resolve(std::string json) override { answers.push_back("json " + json); }
    void resolve_text(std::string text) override { answers.push_back("text " + text); }
    void reject(std::string message) override { answers.push_back("error " + message); }
    std::vector<std::string> answers;
  };
  auto responder = std::make_shared<TextResponder>();
  commands::answer_with(commands::CallAnswer(responder), "get_sync_snapshot",
                        []() -> commands::CommandOutcome { return commands::CommandResult::text(R"({"a":"b"})"); });
  // A plain string is taken as finished JSON and goes to resolve(), in contrast to the text result
  // above.
  commands::answer_with(commands::CallAnswer(responder), "get_sync_snapshot",
                        []() -> commands::CommandOutcome { return std::string("null"); });
  EXPECT_EQ(responder->answers, (std::vector<std::string>{R"(text {"a":"b"})", "json null"}));

  // RecordingResponder does not override resolve_text(), so it shows what the default makes of a
  // text.
  auto json_only = std::make_shared<RecordingResponder>();
  commands::answer_with(commands::CallAnswer(json_only), "get_sync_snapshot",
                        []() -> commands::CommandOutcome { return commands::CommandResult::text(R"({"a":"b"})"); });
  // The text is quoted and its inner quotes are escaped, so the page would parse it back to the
  // same text and not to an object.
  EXPECT_EQ(*json_only->wait(), success(R"("{\"a\":\"b\"}")"));
}

TEST(TaskBoundary, AnExceptionOutsideTheLockLeavesItUsable) {
  StartedDatabase database;
  auto responder = std::make_shared<RecordingResponder>();
  // An int is not a std::exception and has no what(), so the answer falls back to a fixed wording.
  // Catching standard exceptions alone would let it escape.
  commands::answer_with(commands::CallAnswer(responder), "print_system_document",
                        []() -> commands::CommandOutcome { throw 42; });
  EXPECT_EQ(*responder->wait(), failure("command print_system_document failed unexpectedly: unknown exception"));
  // The body never took the lock, so the failure must leave no mark on the store.
  EXPECT_TRUE(database.state().lock());
}

}  // namespace
}  // namespace pdv::testing
