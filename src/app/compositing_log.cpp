#include "app/compositing_log.hpp"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "database/local_log.hpp"

namespace pdv {

std::expected<void, std::string> log_compositing_choice(AppState& state, const platform::CompositingChoice& choice) {
  const nlohmann::json context = {{"renderer", choice.renderer},
                                  {"acceleratedCompositing", choice.accelerated_compositing}};
  const std::string_view message = choice.accelerated_compositing ? kCompositingOnLogText : kCompositingOffLogText;
  // A renderer's name is the driver's own bytes; a name that is not UTF-8
  // is kept with its bad bytes replaced rather than failing the entry.
  return database::insert_local_log(state, "INFO", "graphics", std::string(message),
                                    context.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

platform::CompositingChosenHandler make_compositing_chosen_handler() {
  return [](const platform::CompositingChoice& choice, const std::shared_ptr<AppState>& state) {
    if (state == nullptr) return;
    if (auto logged = log_compositing_choice(*state, choice); !logged) {
      std::fprintf(stderr, "graphics: %s\n", logged.error().c_str());
    }
  };
}

}  // namespace pdv
