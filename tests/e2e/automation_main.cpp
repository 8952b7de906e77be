// The automation build: the program exactly as shipped, except that its window
// accepts a WebKitWebDriver session. The end-to-end tests start it through
// WebKitWebDriver with their own data and config folders (XDG_DATA_HOME,
// XDG_CONFIG_HOME), so a test run never touches the user's own terminal.

#include <cstdio>

#include "app/run.hpp"
#include "commands/dispatcher.hpp"
#include "platform/linux/file_credential_vault.hpp"
#include "platform/linux/host_factory.hpp"

int main() {
  auto vault = pdv::platform::open_user_credential_vault();
  if (!vault) {
    std::fprintf(stderr, "Cofre seguro: Não foi possível acessar o cofre seguro do sistema: %s\n",
                 vault.error().c_str());
    return 1;
  }
  return pdv::run(pdv::RunServices{
      .make_host = pdv::platform::make_automation_host,
      .vault = **vault,
      .random = pdv::platform::system_random(),
      .dispatcher = pdv::commands::dispatch_command,
  });
}
