/*
 * Turns an exchange into one PowerShell request and passes on the process runner's outcome
 * unchanged.
 */
#include "platform/powershell_exchange_runner.hpp"

#include "platform/powershell_child.hpp"

namespace pdv::platform {

std::expected<HiddenProcessResult, HiddenProcessError> PowerShellExchangeRunner::run(
    const LocalTefExchange& exchange) {
  // A 3-second exchange gives the child 33 seconds, handed over as 33000 milliseconds.
  const auto limit = std::chrono::seconds(exchange.timeout_seconds) + kPowerShellStartMargin;
  return processes_.execute(powershell_request({"-Command", "-"}, exchange.script,
                                               std::chrono::duration_cast<std::chrono::milliseconds>(limit)));
}

}  // namespace pdv::platform
