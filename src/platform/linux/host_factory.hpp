#pragma once
// The web-view host of this machine (GTK 3 + WebKitGTK 4.1).

#include "platform/webview_host.hpp"

namespace pdv::platform {

// The product's host: the embedded page, no automation.
std::expected<std::unique_ptr<WebviewHost>, std::string> make_desktop_host(HostBuilder builder,
                                                                           const ApplicationConfiguration& configuration);

// The same host, drivable by WebKitWebDriver: for the automation build only.
std::expected<std::unique_ptr<WebviewHost>, std::string> make_automation_host(
    HostBuilder builder, const ApplicationConfiguration& configuration);

}  // namespace pdv::platform
