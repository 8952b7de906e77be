#pragma once
// The web-view host of this machine: GTK 3 and WebKitGTK 4.1. One window
// "main" showing the embedded page under the private origin, the bridge that
// carries the page's calls to the command handler, and the GTK main loop.

#include <expected>
#include <memory>
#include <string>

#include "platform/embedded_page.hpp"
#include "platform/webview_host.hpp"

namespace pdv::platform::linux_host {

struct GtkHostOptions {
  // Lets WebKitWebDriver drive the window (the automation build only).
  bool allow_automation = false;
};

// Fails when GTK cannot start (no display).
std::expected<std::unique_ptr<WebviewHost>, std::string> make_gtk_webview_host(
    HostBuilder builder, const ApplicationConfiguration& configuration, const EmbeddedPage& page,
    GtkHostOptions options);

}  // namespace pdv::platform::linux_host
