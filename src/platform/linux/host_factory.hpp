#pragma once
// The web-view host of this machine.

#include "platform/webview_host.hpp"

namespace pdv::platform {

std::expected<std::unique_ptr<WebviewHost>, std::string> make_desktop_host(HostBuilder builder,
                                                                           const ApplicationConfiguration& configuration);

}  // namespace pdv::platform
