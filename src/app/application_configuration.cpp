#include "app/application_configuration.hpp"

#include "build_settings.hpp"
#include "app/window_icon.hpp"

namespace pdv {

std::string content_security_policy_for(std::string_view erp_connect_origins) {
  // The page's own origin (the bridge's long texts cross as its requests),
  // the bridge's two request endpoints, then any loopback service over plain
  // HTTP (the card-terminal integrator in a browser, a development API), then
  // the central ERP.
  std::string connect = "connect-src 'self' ipc://localhost http://ipc.localhost http://localhost:* http://127.0.0.1:*";
  std::string_view rest = erp_connect_origins;
  while (!rest.empty()) {
    std::size_t start = rest.find_first_not_of(" \t,");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    std::size_t end = std::min(rest.find_first_of(" \t,"), rest.size());
    connect.append(" ").append(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  std::string policy = "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; ";
  policy.append(connect);
  return policy;
}

std::expected<platform::ApplicationConfiguration, std::string> make_application_configuration() {
  platform::ApplicationConfiguration configuration;
  configuration.identifier = std::string(kApplicationIdentifier);
  configuration.product_name = std::string(kProductName);
  configuration.version = build_settings::kAppVersion;
  configuration.main_window = platform::WindowConfiguration{
      .label = "main",
      .title = std::string(kProductName),
      .width = 1280,
      .height = 800,
      .min_width = 1024,
      .min_height = 640,
      .fullscreen = true,
      .icon = platform::WindowIcon{.width = kWindowIconSize, .height = kWindowIconSize, .rgba = window_icon_rgba()},
  };
  configuration.page_language = "pt-BR";
  configuration.content_security_policy = content_security_policy_for(build_settings::kErpConnectOrigins);
  return configuration;
}

}  // namespace pdv
