#pragma once
// The host parser of the WHATWG URL Standard: the host of a special URL
// (IPv6 in brackets, IPv4 in any of its number forms, or a domain through
// IDNA), and the opaque host of other schemes. Each gives the serialised host,
// or nothing when the text is no valid host.

#include <optional>
#include <string>
#include <string_view>

namespace pdv::net {

std::optional<std::string> parse_special_host(std::string_view input);
std::optional<std::string> parse_opaque_host(std::string_view input);

}  // namespace pdv::net
