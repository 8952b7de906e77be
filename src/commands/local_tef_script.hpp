#pragma once
// The PowerShell script of one exchange: one line, ended by a line feed.
// The four texts (address, path, token, payload) stand in it only as base64
// literals decoded as UTF-8; only the allow-listed method and the clamped
// time limit are written into it as they are.

#include <string>

#include "platform/local_tef_exchange.hpp"

namespace pdv::commands {

std::string build_local_tef_script(const platform::LocalTefExchange& exchange);

}  // namespace pdv::commands
