// How the Windows runner hands an exchange's script to a hidden powershell.exe.

#include "platform/powershell_exchange_runner.hpp"

#include <gtest/gtest.h>

namespace pdv::platform {
namespace {

// Keeps a copy of each request and starts nothing, so the test needs no PowerShell on the machine.
class RecordingProcesses final : public HiddenProcessRunner {
 public:
  std::vector<HiddenProcessRequest> requests;
  std::expected<HiddenProcessResult, HiddenProcessError> execute(const HiddenProcessRequest& request) override {
    requests.push_back(request);
    return HiddenProcessResult{0, "{}", "", false};
  }
};

TEST(PowerShellExchangeRunner, FeedsTheScriptToAHiddenPowerShellWithALimitOfItsOwn) {
  RecordingProcesses processes;
  PowerShellExchangeRunner runner(processes);
  const std::string script = "Write-Output 'the exchange';\n";
  const LocalTefExchange exchange{"GET", "http://localhost:6060", "/health", "", "", 20, script};
  ASSERT_TRUE(runner.run(exchange));
  ASSERT_EQ(processes.requests.size(), 1u);
  const auto& request = processes.requests[0];
  EXPECT_EQ(request.program, "powershell.exe");
  // The final "-" makes PowerShell read its commands from standard input, so the script needs no
  // quoting on the command line.
  EXPECT_EQ(request.arguments, (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-Command", "-"}));
  EXPECT_EQ(request.standard_input, script);
  // The exchange's own 20 seconds are kept whole: the margin comes on top, so a slow PowerShell
  // start does not use them up.
  EXPECT_EQ(request.time_limit, std::chrono::seconds(20) + kPowerShellStartMargin);
}

}  // namespace
}  // namespace pdv::platform
