#pragma once
// The program's private origin: the custom scheme under which the host serves
// the embedded page. Only pages of this origin, shown in window "main", reach
// the bridge and the commands.

#include <string_view>

namespace pdv::platform {

inline constexpr std::string_view kPrivateScheme = "torvin";
inline constexpr std::string_view kPrivateHost = "localhost";
inline constexpr std::string_view kPrivateOrigin = "torvin://localhost";
// The address the window opens.
inline constexpr std::string_view kEntryUrl = "torvin://localhost/index.html";
inline constexpr std::string_view kMainWindowLabel = "main";

// True for an address of the private origin: exactly "torvin://localhost", or
// it followed by "/", "?" or "#" and anything. "torvin://localhost.evil/" and
// "torvin://localhost:8080/" are not the private origin.
constexpr bool is_private_origin_url(std::string_view url) {
  if (!url.starts_with(kPrivateOrigin)) return false;
  std::string_view rest = url.substr(kPrivateOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// True when a call comes from a page the host serves itself, in window "main".
constexpr bool is_trusted_caller(std::string_view window_label, std::string_view page_url) {
  return window_label == kMainWindowLabel && is_private_origin_url(page_url);
}

}  // namespace pdv::platform
