/*
 * Runs the exchange's script in a hidden PowerShell child.
 */
#include "commands/powershell_exchange_runner.hpp"

#include "commands/local_tef_script.hpp"
#include "commands/powershell_child.hpp"

namespace pdv::commands {

std::expected<platform::HiddenProcessResult, platform::HiddenProcessError> PowerShellExchangeRunner::run(
    const LocalTefExchange& exchange) {
  // An exchange of 180 seconds gives the child 210, or 210000 ms, so the script's own limit
  // normally ends first and can still be reported.
  const auto limit = std::chrono::seconds(exchange.timeout_seconds) + kPowerShellStartMargin;
  return processes_.execute(powershell_request({"-Command", "-"}, build_local_tef_script(exchange),
                                               std::chrono::duration_cast<std::chrono::milliseconds>(limit)));
}

}  // namespace pdv::commands
