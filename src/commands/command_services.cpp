/*
 * Sizes the worker pool and builds the program's single set of services on first use, with
 * initialisation that is safe when several threads arrive together.
 */
#include "commands/command_services.hpp"

#include <algorithm>
#include <thread>

namespace pdv::commands {

// hardware_concurrency may give 0 when the count is unknown; the floor then yields 4, as it does
// for 2, while 16 stays 16.
std::size_t worker_pool_size() { return std::max<std::size_t>(4, std::thread::hardware_concurrency()); }

CommandServices& program_command_services() {
  struct Program {
    TaskPool workers{worker_pool_size()};
    TaskPool blocking{kBlockingPoolSize};
    // Declared after both pools because it keeps references to them.
    CommandServices services{workers,
                             blocking,
                             platform::system_url_opener(),
                             platform::system_print_script_runner(),
                             platform::system_local_tef_exchange_runner(),
                             platform::system_clock()};
  };
  static Program* program = new Program();  // deliberately never destroyed, see the header
  return program->services;
}

}  // namespace pdv::commands
