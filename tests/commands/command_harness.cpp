/*
 * Runs dispatcher calls in-process and catches what comes back, with fakes in place of the window,
 * the url opener, the print scripts and the exchange. A call becomes an Invocation carrying a
 * fresh responder, so the answers of concurrent calls cannot mix; it goes straight to the
 * dispatcher or first through the bridge's delivery. Answers may arrive on a pool thread, so the
 * responder keeps them under a mutex and wakes whoever waits. The other fakes reply from fields
 * that a test sets beforehand.
 */
#include "commands/command_harness.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "commands/dispatcher.hpp"
#include "platform/bridge_call.hpp"

namespace pdv::testing {

CommandAnswer success(std::string json) { return {true, std::move(json)}; }
CommandAnswer failure(std::string message) { return {false, std::move(message)}; }

void PrintTo(const CommandAnswer& answer, std::ostream* out) {
  *out << (answer.succeeded ? "success " : "failure ") << answer.value;
}

void RecordingResponder::resolve(std::string result_json) { record(success(std::move(result_json))); }
void RecordingResponder::reject(std::string message) { record(failure(std::move(message))); }

void RecordingResponder::record(CommandAnswer answer) {
  {
    std::lock_guard lock(mutex_);
    // Later answers are appended, not dropped, so answer_count() can reveal a call that was
    // answered twice.
    answers_.push_back(std::move(answer));
  }
  arrived_.notify_all();
}

std::optional<CommandAnswer> RecordingResponder::wait(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The predicate is checked before sleeping, so an answer that came before wait() is not missed
  // and a spurious wake-up does not end the wait.
  if (!arrived_.wait_for(lock, limit, [this] { return !answers_.empty(); })) return std::nullopt;
  // Copied, not removed: waiting again gives the same first answer at once.
  return answers_.front();
}

int RecordingResponder::answer_count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(answers_.size());
}

std::expected<void, std::string> RecordingWindows::set_fullscreen(std::string_view window_label, bool fullscreen) {
  // A refused switch is not recorded.
  if (refusal) return std::unexpected(*refusal);
  requests.emplace_back(std::string(window_label), fullscreen);
  return {};
}

std::expected<void, std::string> RecordingUrlOpener::open(std::string_view url) {
  // Runs before the mutex is taken, so a hook that blocks one call does not keep another from
  // being recorded.
  if (before_open) before_open(url);
  if (refusal) return std::unexpected(*refusal);
  std::lock_guard lock(mutex_);
  opened.emplace_back(url);
  return {};
}

std::expected<platform::PrintScriptOutcome, platform::PrintScriptFailure> RecordingPrintScripts::run(
    const platform::PrintScriptRequest& request) {
  // Recorded before `failure` is looked at, so a failed run counts as a request too.
  requests.push_back(request);
  if (failure) return std::unexpected(*failure);
  return outcome;
}

std::expected<platform::HiddenProcessResult, platform::HiddenProcessError> RecordingTefExchanges::run(
    const platform::LocalTefExchange& exchange) {
  exchanges.push_back(exchange);
  // An exception from the hook passes to the caller with the exchange already recorded.
  if (during) during();
  return result;
}

CommandHarness::CommandHarness()
    : database_(std::make_unique<StartedDatabase>()), state_(database_->shared_state()) {}

CommandHarness::~CommandHarness() = default;

CommandHarness::Started CommandHarness::start(std::string name, nlohmann::json arguments, std::string window,
                                              std::string page_url) {
  Started started;
  started.responder = std::make_shared<RecordingResponder>();
  platform::Invocation invocation{
      .command = std::move(name),
      .window_label = std::move(window),
      .page_url = std::move(page_url),
      .arguments = std::move(arguments),
      .responder = started.responder,
      .state = state_,
      .windows = &windows,
  };
  started.handled = commands::dispatch_command_on(std::move(invocation), services);
  return started;
}

std::shared_ptr<RecordingResponder> CommandHarness::deliver(std::string name, nlohmann::json arguments,
                                                            std::string window, std::string page_url) {
  auto responder = std::make_shared<RecordingResponder>();
  platform::deliver_call(
      [this](platform::Invocation invocation) { return commands::dispatch_command_on(std::move(invocation), services); },
      platform::Invocation{
          .command = std::move(name),
          .window_label = std::move(window),
          .page_url = std::move(page_url),
          .arguments = std::move(arguments),
          .responder = responder,
          .state = state_,
          .windows = &windows,
      });
  return responder;
}

CommandAnswer CommandHarness::call(std::string name, nlohmann::json arguments) {
  // `name` is moved into start() below, so the messages need their own copy.
  std::string shown = name;
  auto started = start(std::move(name), std::move(arguments));
  if (!started.handled) {
    EXPECT_EQ(started.responder->answer_count(), 0) << "an unknown command answered by itself";
    return failure("Command " + shown + " not found");
  }
  auto answer = started.responder->wait();
  if (!answer) {
    // This marks the test as failed without leaving the function; the placeholder spares the
    // caller an empty optional.
    ADD_FAILURE() << "command " << shown << " never answered";
    return failure("<no answer>");
  }
  return *answer;
}

}  // namespace pdv::testing
