#pragma once
// What the commands run on besides the page's call: the worker pool (one task
// per call), the pool for blocking work, the seams to the system, and the
// count of store tasks still pending on the workers.

#include <cstddef>

#include "platform/local_tef_exchange.hpp"
#include "commands/pending_store_tasks.hpp"
#include "commands/task_pool.hpp"
#include "platform/clock.hpp"
#include "platform/print_script_runner.hpp"
#include "platform/url_opener.hpp"

namespace pdv::commands {

struct CommandServices {
  TaskPool& workers;
  TaskPool& blocking;
  platform::UrlOpener& url_opener;
  platform::PrintScriptRunner& print_scripts;
  platform::LocalTefExchangeRunner& tef_exchanges;
  const platform::Clock& clock;
  PendingStoreTasks pending_store_tasks{};
};

// The services of the running program, made on first use. They are never
// torn down: their threads end with the process, so closing the window is
// never held up by a printer or a card service that does not answer.
CommandServices& program_command_services();

// Sizes of the program's pools.
std::size_t worker_pool_size();
inline constexpr std::size_t kBlockingPoolSize = 64;

}  // namespace pdv::commands
