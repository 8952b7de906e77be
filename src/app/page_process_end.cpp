/*
 * Turns the end of the page's process into a log entry and a verdict for the host. The restart
 * rule is asked first, and its one outcome selects both the logged message and the verdict, so the
 * two agree.
 */
#include "app/page_process_end.hpp"

#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/page_restart_rule.hpp"
#include "database/local_log.hpp"

namespace pdv {

std::string_view page_process_end_name(platform::PageProcessEnd reason) {
  switch (reason) {
    case platform::PageProcessEnd::crashed:
      return "CRASHED";
    case platform::PageProcessEnd::exceeded_memory_limit:
      return "EXCEEDED_MEMORY_LIMIT";
    case platform::PageProcessEnd::ended_by_host:
      return "ENDED_BY_HOST";
  }
  // Reached only by a value outside the enumerators, which is then logged as a crash.
  return "CRASHED";
}

platform::PageProcessEndHandler make_page_process_end_handler(const platform::Clock& clock) {
  // Held by shared pointer so that copies of the handler go on counting in the same rule.
  auto rule = std::make_shared<PageRestartRule>(clock);
  return [rule](platform::PageProcessEnd reason, const std::shared_ptr<AppState>& state) {
    // Recorded before the state is looked at, so an end counts towards the stop even when there is
    // no state to log to.
    const PageRestartOutcome outcome = rule->record_end();
    nlohmann::json context = {{"reason", page_process_end_name(reason)}, {"endsToday", outcome.ends_today}};
    const std::string_view message = outcome.reload ? kPageRestartedLogText : kPageStoppedLogText;
    if (state != nullptr) {
      // The page is gone, so nobody is told when the entry cannot be written
      // but the standard error stream; the window goes on either way.
      if (auto logged = database::insert_local_log(*state, "ERROR", "renderer", std::string(message), context.dump());
          !logged) {
        std::fprintf(stderr, "%s: %s\n", std::string(message).c_str(), logged.error().c_str());
      }
    }
    if (outcome.reload) return platform::PageProcessVerdict{.reload = true, .message = {}};
    return platform::PageProcessVerdict{.reload = false, .message = std::string(kPageStoppedWindowText)};
  };
}

}  // namespace pdv
