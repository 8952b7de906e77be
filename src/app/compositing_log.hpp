#pragma once
// The window's compositing choice kept in the local log, once per start:
// which GL renderer it found and whether the page is composited on it, so a
// slow till can be told apart from a till without a GPU driver.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "platform/compositing_choice.hpp"
#include "platform/webview_host.hpp"

namespace pdv {

inline constexpr std::string_view kCompositingOnLogText = "Composição acelerada da interface ativada";
inline constexpr std::string_view kCompositingOffLogText =
    "Composição acelerada da interface desativada: renderizador gráfico por software";

// One INFO entry of category "graphics" with the context
// {"renderer": ..., "acceleratedCompositing": ...}.
std::expected<void, std::string> log_compositing_choice(AppState& state, const platform::CompositingChoice& choice);

// The host's handler: logs the choice, and says on the standard error stream
// when the entry cannot be written (nobody else would be told).
platform::CompositingChosenHandler make_compositing_chosen_handler();

}  // namespace pdv
