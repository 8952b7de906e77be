// The program's entry: everything happens in run().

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
      .make_host = pdv::platform::make_desktop_host,
      .vault = **vault,
      .random = pdv::platform::system_random(),
      .dispatcher = pdv::commands::dispatch_command,
  });
}
