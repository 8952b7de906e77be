#pragma once
// The start-up hook: database key, folder, open or one-time conversion,
// schema and migrations, seed row, then the AppState.

#include <expected>
#include <string>

#include "platform/credential_vault.hpp"
#include "platform/random.hpp"
#include "platform/webview_host.hpp"

namespace pdv {

std::expected<void, std::string> setup_database(platform::HostApplication& app, platform::CredentialVault& vault,
                                                platform::RandomSource& random);

}  // namespace pdv
