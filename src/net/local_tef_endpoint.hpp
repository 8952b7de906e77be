#pragma once
// The loopback guard on the address of a local card-payment service: plain
// HTTP, a host of this computer, nothing else in the authority, no query or
// fragment. Pure; callable from any thread.

#include <expected>
#include <string>
#include <string_view>

namespace pdv::net {

inline constexpr std::string_view kEndpointInvalidText = "Endereço do integrador TEF inválido";
inline constexpr std::string_view kEndpointNotHttpText = "O integrador TEF local deve usar HTTP";
inline constexpr std::string_view kEndpointNotLocalText = "Por segurança, o integrador TEF deve estar neste computador";

// The address as the URL parser serialises it, every trailing "/" removed
// ("http://localhost:6060/api/" gives "http://localhost:6060/api"), or the
// message that refuses it.
std::expected<std::string, std::string> validate_local_tef_endpoint(std::string_view endpoint);

}  // namespace pdv::net
