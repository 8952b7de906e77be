#pragma once
// Parsing of an absolute URL as browsers do it (the WHATWG URL Standard), for
// the addresses of the local card-payment services. It follows the standard's
// state machine for special schemes (http, https, ws, wss, ftp) in full: the
// scheme and host are lower-cased, hosts go through IDNA and the IPv4/IPv6
// number forms, the default port is dropped, dot segments are resolved and
// the path is percent-encoded. For other schemes it only decides whether the
// text parses; their parts are kept as written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdv::net {

struct ParsedUrl {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised: domains in ASCII, IPv6 in brackets
  std::optional<std::uint16_t> port;  // absent when none or the scheme's default
  std::string path;                   // serialised
  std::optional<std::string> query;   // present even when empty ("x?")
  std::optional<std::string> fragment;

  std::string serialize() const;
};

// Absent when the text is not an absolute URL.
std::optional<ParsedUrl> parse_absolute_url(std::string_view input);

}  // namespace pdv::net
