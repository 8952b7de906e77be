#pragma once
// The desktop web-view host: one window and its event loop, the embedded page
// under the program's private origin, and the bridge on which the page calls
// host commands by name. The program gives the host a start-up hook and one
// command handler; the host owns everything else.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/application_configuration.hpp"
#include "platform/compositing_choice.hpp"

// The state the program registers at start-up; the host only carries it from
// the start-up hook to each call, so it needs no more of it than its name.
namespace pdv {
class AppState;
}  // namespace pdv

namespace pdv::platform {

// The page's side of one call. Exactly one of the three is called, once, from
// any thread; the host carries the answer back to the page on its event loop.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(std::string result_json) = 0;  // compact JSON text of the result
  // A result that is one text (valid UTF-8), which the page receives as that
  // text. A bridge that can hand the page a string as it is does so, so a
  // large text (the offline snapshot) is never escaped into a JSON string and
  // parsed back; by default it is resolved as that JSON string.
  virtual void resolve_text(std::string text);
  virtual void reject(std::string message) = 0;  // the bare message text
};

// What a command may ask of the windows. Called on the event-loop thread only.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual std::expected<void, std::string> set_fullscreen(std::string_view window_label, bool fullscreen) = 0;
};

// One call of the page.
struct Invocation {
  std::string command;
  std::string window_label;  // the calling window ("main")
  std::string page_url;      // address of the calling page
  nlohmann::json arguments;  // the JSON object of camelCase arguments, as the page sent it
  std::shared_ptr<Responder> responder;
  std::shared_ptr<AppState> state;  // registered by the start-up hook
  WindowControl* windows = nullptr;
};

// Returns false when the command name is unknown; the host then answers the
// page with "Command {name} not found".
using CommandHandler = std::function<bool(Invocation)>;

// The host's application object as the start-up hook sees it.
class HostApplication {
 public:
  virtual ~HostApplication() = default;
  virtual std::expected<std::filesystem::path, std::string> app_data_folder() = 0;
  // Registers the one shared state handed to every command from then on.
  virtual void manage(std::shared_ptr<AppState> state) = 0;
};

using StartupHook = std::function<std::expected<void, std::string>(HostApplication&)>;

// Why the page's own process ended under a living window.
enum class PageProcessEnd {
  crashed,                // it died: a fault, or killed from outside (the kernel's out-of-memory killer too)
  exceeded_memory_limit,  // the engine ended it for using too much memory
  ended_by_host,          // the host itself asked the engine to end it
};

// What the window does next: load the page again from the embedded assets,
// or give up on it and show `message` in its place.
struct PageProcessVerdict {
  bool reload = true;
  std::string message;  // shown when reload is false
};

// Called on the event-loop thread each time the page's process has ended;
// `state` is the one the start-up hook registered (null before it has).
// Without a handler the host reloads the page every time.
using PageProcessEndHandler =
    std::function<PageProcessVerdict(PageProcessEnd reason, const std::shared_ptr<AppState>& state)>;

// Called once on the event-loop thread, right after the start-up hook has
// registered `state`, with what the window chose for compositing from the
// renderer it found, so the program can keep it in its log.
using CompositingChosenHandler =
    std::function<void(const CompositingChoice& choice, const std::shared_ptr<AppState>& state)>;

struct HostBuilder {
  StartupHook setup;
  CommandHandler invoke_handler;
  PageProcessEndHandler on_page_process_end;
  CompositingChosenHandler on_compositing_chosen;
};

class WebviewHost {
 public:
  virtual ~WebviewHost() = default;
  // Runs the event loop. When it is ready the host creates the configured
  // windows, then runs the start-up hook on the same thread before it delivers
  // any call; a failing hook ends the process with the hook's message on the
  // standard error stream. Returns the process's exit status when the loop ends.
  virtual int run() = 0;
};

using WebviewHostFactory = std::function<std::expected<std::unique_ptr<WebviewHost>, std::string>(
    HostBuilder builder, const ApplicationConfiguration& configuration)>;

}  // namespace pdv::platform
