/*
 * Builds both hosts through one GTK maker with the same embedded page, so they differ only in the
 * last argument: empty options for the desktop host, `allow_automation` set for the automation
 * one. The maker's error string is passed back unchanged.
 */
#include "platform/linux/host_factory.hpp"

#include "platform/embedded_page.hpp"
#include "platform/linux/gtk_webview_host.hpp"

namespace pdv::platform {

std::expected<std::unique_ptr<WebviewHost>, std::string> make_desktop_host(HostBuilder builder,
                                                                           const ApplicationConfiguration& configuration) {
  return linux_host::make_gtk_webview_host(std::move(builder), configuration, embedded_page(), {});
}

std::expected<std::unique_ptr<WebviewHost>, std::string> make_automation_host(
    HostBuilder builder, const ApplicationConfiguration& configuration) {
  return linux_host::make_gtk_webview_host(std::move(builder), configuration, embedded_page(),
                                           {.allow_automation = true});
}

}  // namespace pdv::platform
