#pragma once
// What the program does when its page's process ends under the window: one
// ERROR entry under "renderer" in the local log, and the page loaded again,
// until the page has ended three times within a minute; then the window shows
// a plain message instead and the log says so.

#include <string_view>

#include "platform/clock.hpp"
#include "platform/webview_host.hpp"

namespace pdv {

inline constexpr std::string_view kPageRestartedLogText = "Processo da interface reiniciado";
inline constexpr std::string_view kPageStoppedLogText = "Interface interrompida após falhas repetidas";
inline constexpr std::string_view kPageStoppedWindowText =
    "A interface do TORVIN PDV falhou repetidamente e não pôde ser recuperada.\n"
    "Feche o programa e abra-o novamente.";

// "CRASHED", "EXCEEDED_MEMORY_LIMIT", "ENDED_BY_HOST": the reason as the log's context names it.
std::string_view page_process_end_name(platform::PageProcessEnd reason);

// The handler the host calls; it keeps its own count over `clock`, which
// must outlive it.
platform::PageProcessEndHandler make_page_process_end_handler(const platform::Clock& clock);

}  // namespace pdv
