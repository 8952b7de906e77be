#pragma once
// The script injected at document start into pages of the private origin: it
// defines `window.pdvHost` over the script-message handler named here. Its
// source is the page module web/native/bridgeScriptMain.ts, built with the
// page into one classic script and embedded at build time
// (cmake/embed_bridge_script.mjs), which also checks that the script asks
// for the handler named here (it runs the script once to see which) and was
// built with the host's addresses, mark and size (platform/bulk_texts.hpp).

#include <string_view>

namespace pdv::platform::linux_host {

inline constexpr std::string_view kBridgeHandlerName = "pdvHost";

// The built script's text.
std::string_view bridge_script();

}  // namespace pdv::platform::linux_host
