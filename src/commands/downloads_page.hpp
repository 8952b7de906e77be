#pragma once
// Opening the central server's download page in the default browser. Only an
// address of one narrow shape is handed on: "https://", a host name or IPv4
// address with an optional port, and "/downloads" - nothing else.

#include <expected>
#include <string>
#include <string_view>

#include "platform/url_opener.hpp"

namespace pdv::commands {

inline constexpr std::string_view kInvalidDownloadsAddress = "Endereço de downloads inválido";

bool is_downloads_page_address(std::string_view url);

// Returns once the opener has been started; never waits for it.
std::expected<void, std::string> launch_downloads_page(std::string_view url, platform::UrlOpener& opener);

}  // namespace pdv::commands
