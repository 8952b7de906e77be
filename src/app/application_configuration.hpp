#pragma once
// The application configuration compiled into the program: identity, the one
// window and its icon, the page's content security policy.

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace pdv {

inline constexpr std::string_view kApplicationIdentifier = "com.halmek.pdv";
inline constexpr std::string_view kDatabaseFileName = "halmek-pdv.sqlite3";
inline constexpr std::string_view kProductName = "TORVIN PDV";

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
  // Content security policy of the page, before the host completes it for
  // each HTML page with the build's script sources.
  std::string content_security_policy;
};

// The policy text: default-src, style-src, img-src and connect-src, the last
// naming the ERP origins given (space separated, as the build setting holds them).
std::string content_security_policy_for(std::string_view erp_connect_origins);

std::expected<ApplicationConfiguration, std::string> make_application_configuration();

}  // namespace pdv
