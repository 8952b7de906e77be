/*
 * Admits a download address by its length, prefix, suffix and host bytes, and passes it to the
 * opener only then.
 */
#include "commands/downloads_page.hpp"

namespace pdv::commands {
namespace {

constexpr std::string_view kPrefix = "https://";
constexpr std::string_view kSuffix = "/downloads";
constexpr std::size_t kShortest = 19;  // prefix, one host byte, suffix
constexpr std::size_t kLongest = 271;  // a host part of 253 bytes

bool is_host_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == ':';
}

}  // namespace

bool is_downloads_page_address(std::string_view url) {
  if (url.size() < kShortest || url.size() > kLongest) return false;
  if (!url.starts_with(kPrefix) || !url.ends_with(kSuffix)) return false;
  std::string_view host = url.substr(kPrefix.size(), url.size() - kPrefix.size() - kSuffix.size());
  for (char c : host) {
    if (!is_host_byte(c)) return false;
  }
  return true;
}

std::expected<void, std::string> launch_downloads_page(std::string_view url, platform::UrlOpener& opener) {
  if (!is_downloads_page_address(url)) return std::unexpected(std::string(kInvalidDownloadsAddress));
  return opener.open(url);
}

}  // namespace pdv::commands
