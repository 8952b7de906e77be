#pragma once
// The application configuration compiled into the program: identifier, the
// one window, the page's content security policy.

#include <expected>
#include <string>

namespace pdv {

inline constexpr std::string_view kApplicationIdentifier = "com.halmek.pdv";
inline constexpr std::string_view kDatabaseFileName = "halmek-pdv.sqlite3";

struct WindowConfiguration {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool fullscreen = false;
};

struct ApplicationConfiguration {
  std::string identifier;
  WindowConfiguration main_window;
  // Content security policy of the page, before the host completes it.
  std::string content_security_policy;
};

std::expected<ApplicationConfiguration, std::string> make_application_configuration();

}  // namespace pdv
