#pragma once
// The spine of the host: builds the web-view host from the compiled
// configuration, the command dispatcher and the start-up hook, then runs it.

#include <expected>
#include <functional>
#include <string>

#include "app/application_configuration.hpp"
#include "platform/credential_vault.hpp"
#include "platform/random.hpp"
#include "platform/webview_host.hpp"

namespace pdv {

struct RunServices {
  platform::WebviewHostFactory make_host;
  platform::CredentialVault& vault;
  platform::RandomSource& random;
  platform::CommandHandler dispatcher;
  // Makes the compiled configuration; replaceable so start-up failures are testable.
  std::function<std::expected<platform::ApplicationConfiguration, std::string>()> make_configuration =
      make_application_configuration;
};

// Gives the process's exit status once the host's event loop has ended.
int run(RunServices services);

// Runs `job` on a new thread with a stack of 8 MiB and waits for it.
// Fails only when the thread cannot be created.
std::expected<void, std::string> run_on_large_stack(const std::function<void()>& job);

}  // namespace pdv
