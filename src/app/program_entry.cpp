#include "app/program_entry.hpp"

#include <cstdio>

#include "app/run.hpp"
#include "commands/dispatcher.hpp"
#include "platform/linux/file_credential_vault.hpp"

namespace pdv {

int run_on_this_machine(const platform::WebviewHostFactory& make_host) {
  auto vault = platform::open_user_credential_vault();
  if (!vault) {
    std::fprintf(stderr, "Cofre seguro: Não foi possível acessar o cofre seguro do sistema: %s\n",
                 vault.error().c_str());
    return 1;
  }
  return run(RunServices{
      .make_host = make_host,
      .vault = **vault,
      .random = platform::system_random(),
      .dispatcher = commands::dispatch_command,
  });
}

}  // namespace pdv
