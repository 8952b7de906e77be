#include "app/program_entry.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/run.hpp"
#include "commands/command_services.hpp"
#include "commands/dispatcher.hpp"
#include "platform/linux/file_credential_vault.hpp"

namespace pdv {
namespace {

// Long enough for the longest store task (clearing or reading a large
// snapshot on a busy machine), short enough that a closed window is gone.
constexpr std::chrono::milliseconds kLongestStoreTaskAtExit{20'000};

// The window is closed: a store task still running (one the page started
// just before) ends before the process's exit handlers free what the
// database's encryption uses. One that outlasts the wait has the process
// end at once, without those handlers, as a power cut would; the database
// keeps its last committed state either way.
int end_after_store_tasks(int status) {
  if (!commands::program_command_services().pending_store_tasks.wait_for_none(kLongestStoreTaskAtExit)) {
    std::fprintf(stderr, "a store task was still running when the program ended\n");
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace

int run_on_this_machine(const platform::WebviewHostFactory& make_host) {
  auto vault = platform::open_user_credential_vault();
  if (!vault) {
    std::fprintf(stderr, "Cofre seguro: Não foi possível acessar o cofre seguro do sistema: %s\n",
                 vault.error().c_str());
    return 1;
  }
  return end_after_store_tasks(run(RunServices{
      .make_host = make_host,
      .vault = **vault,
      .random = platform::system_random(),
      .dispatcher = commands::dispatch_command,
  }));
}

}  // namespace pdv
