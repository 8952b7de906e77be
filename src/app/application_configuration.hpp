#pragma once
// The application configuration compiled into the program: identity, the one
// window and its icon, the page's content security policy.

#include <expected>
#include <string>
#include <string_view>

#include "platform/application_configuration.hpp"

namespace pdv {

inline constexpr std::string_view kApplicationIdentifier = "com.halmek.pdv";
inline constexpr std::string_view kDatabaseFileName = "halmek-pdv.sqlite3";
inline constexpr std::string_view kProductName = "TORVIN PDV";

// The policy text: default-src, style-src, img-src and connect-src, the last
// naming the ERP origins given (space separated, as the build setting holds them).
std::string content_security_policy_for(std::string_view erp_connect_origins);

std::expected<platform::ApplicationConfiguration, std::string> make_application_configuration();

}  // namespace pdv
