#pragma once
// What an entry point does: this machine's vault, random source and the
// command dispatcher handed to run(), over the given web-view host.

#include "platform/webview_host.hpp"

namespace pdv {

int run_on_this_machine(const platform::WebviewHostFactory& make_host);

}  // namespace pdv
