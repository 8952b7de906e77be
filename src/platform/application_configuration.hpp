#pragma once
// What the web-view host needs to know of the application: its identity, the
// one window with its sizes and icon, and the page's content security policy.
// The program fills them in (app/application_configuration.hpp).

#include <span>
#include <string>

namespace pdv::platform {

// 32 x 32 pixels, RGBA, 8 bits per channel, rows top to bottom.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const unsigned char> rgba;
};

struct WindowConfiguration {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool fullscreen = false;
  WindowIcon icon;
};

struct ApplicationConfiguration {
  std::string identifier;
  std::string product_name;
  std::string version;
  WindowConfiguration main_window;
  // The shop's language as a language tag ("pt-BR"): the page's preferred
  // language, whatever the machine's locale, so its dates and number formats
  // follow the shop.
  std::string page_language;
  // Content security policy of the page, before the host completes it for
  // each HTML page with the build's script sources.
  std::string content_security_policy;
};

}  // namespace pdv::platform
