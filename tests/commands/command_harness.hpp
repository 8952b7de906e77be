#pragma once
// Drives dispatch_command the way the page does - a name, a JSON value of
// arguments, the calling window - with no window at all: answers are caught
// by a recording responder, full screen by a recording window control, and
// the download page by a recording url opener.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/command_services.hpp"
#include "platform/private_origin.hpp"
#include "platform/url_opener.hpp"
#include "platform/webview_host.hpp"
#include "support/database_fixture.hpp"

namespace pdv::testing {

// One answer as the page receives it.
struct CommandAnswer {
  bool succeeded = false;
  std::string value;  // the result's JSON text, or the failure's message

  bool operator==(const CommandAnswer&) const = default;
};
CommandAnswer success(std::string json);
CommandAnswer failure(std::string message);
void PrintTo(const CommandAnswer& answer, std::ostream* out);

class RecordingResponder final : public platform::Responder {
 public:
  void resolve(std::string result_json) override;
  void reject(std::string message) override;

  // The first answer, waiting for it up to `limit`; empty when none came.
  std::optional<CommandAnswer> wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
  int answer_count() const;

 private:
  void record(CommandAnswer answer);
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<CommandAnswer> answers_;
};

class RecordingWindows final : public platform::WindowControl {
 public:
  std::expected<void, std::string> set_fullscreen(std::string_view window_label, bool fullscreen) override;
  std::vector<std::pair<std::string, bool>> requests;
  std::optional<std::string> refusal;
};

class RecordingUrlOpener final : public platform::UrlOpener {
 public:
  std::expected<void, std::string> open(std::string_view url) override;
  std::vector<std::string> opened;
  std::optional<std::string> refusal;
  std::function<void(std::string_view url)> before_open;  // may block, to hold a call in its task

 private:
  std::mutex mutex_;
};

// Answers every print script with `outcome` (or `failure`), keeping the requests.
class RecordingPrintScripts final : public platform::PrintScriptRunner {
 public:
  std::expected<platform::PrintScriptOutcome, platform::PrintScriptFailure> run(
      const platform::PrintScriptRequest& request) override;
  std::vector<platform::PrintScriptRequest> requests;
  platform::PrintScriptOutcome outcome;
  std::optional<platform::PrintScriptFailure> failure;
};

// Answers every card-service exchange as the child would have printed it.
class RecordingTefExchanges final : public platform::LocalTefExchangeRunner {
 public:
  std::expected<platform::HiddenProcessResult, platform::HiddenProcessError> run(
      const platform::LocalTefExchange& exchange) override;
  std::vector<platform::LocalTefExchange> exchanges;
  platform::HiddenProcessResult result;
  std::function<void()> during;  // runs inside the exchange; may throw or block
};

inline constexpr std::string_view kHostPage = platform::kEntryUrl;

class CommandHarness {
  // First in, last out: the pools below are stopped and joined before the
  // database and its folder go away.
  std::unique_ptr<StartedDatabase> database_;
  std::shared_ptr<AppState> state_;

 public:
  CommandHarness();
  ~CommandHarness();

  // Starts one call as the page of window "main" would.
  struct Started {
    bool handled = false;
    std::shared_ptr<RecordingResponder> responder;
  };
  Started start(std::string name, nlohmann::json arguments, std::string window = "main",
                std::string page_url = std::string(kHostPage));

  // The same call as the window's bridge delivers it: the caller is checked
  // there, and an unknown name is answered there.
  std::shared_ptr<RecordingResponder> deliver(std::string name, nlohmann::json arguments, std::string window,
                                              std::string page_url);

  // Makes the call and waits for its one answer. A name the dispatcher does
  // not handle gives the host's own "Command {name} not found".
  CommandAnswer call(std::string name, nlohmann::json arguments = nlohmann::json::object());

  StartedDatabase& database() { return *database_; }
  AppState& state() { return database_->state(); }
  // Calls from here on reach the commands without a registered AppState.
  void forget_state() { state_ = nullptr; }

  RecordingWindows windows;
  RecordingUrlOpener url_opener;
  commands::TaskPool workers{4};
  commands::TaskPool blocking{4};
  RecordingPrintScripts print_scripts;
  RecordingTefExchanges tef_exchanges;
  FakeClock clock;
  commands::CommandServices services{workers, blocking, url_opener, print_scripts, tef_exchanges, clock};
};

}  // namespace pdv::testing
