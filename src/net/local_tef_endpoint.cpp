/*
 * Checks the parsed fields instead of the raw text, then rebuilds the address from those same
 * fields, so what was checked is what the caller gets.
 */
#include "net/local_tef_endpoint.hpp"

#include "net/url_parse.hpp"
#include "text/unicode.hpp"

namespace pdv::net {

std::expected<std::string, std::string> validate_local_tef_endpoint(std::string_view endpoint) {
  auto url = parse_absolute_url(text::trim_white_space(endpoint));
  if (!url) return std::unexpected(std::string(kEndpointInvalidText));
  // A text like "localhost:6060" parses too, with "localhost" as its scheme.
  if (url->scheme != "http") return std::unexpected(std::string(kEndpointNotHttpText));
  if (!url->username.empty() || !url->password.empty() || url->query || url->fragment || url->port == 0)
    return std::unexpected(std::string(kEndpointInvalidText));
  if (url->host != "localhost" && url->host != "127.0.0.1" && url->host != "[::1]")
    return std::unexpected(std::string(kEndpointNotLocalText));
  std::string address = url->serialize();
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

}  // namespace pdv::net
