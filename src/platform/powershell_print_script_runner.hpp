#pragma once
// The printing scripts run by PowerShell itself: powershell.exe started hidden
// with the request's arguments and standard input, through the hidden-process
// seam. This is the runner of a machine that has PowerShell.

#include "platform/hidden_process.hpp"
#include "platform/print_script_runner.hpp"

namespace pdv::platform {

class PowerShellPrintScriptRunner final : public PrintScriptRunner {
 public:
  explicit PowerShellPrintScriptRunner(HiddenProcessRunner& processes) : processes_(processes) {}
  std::expected<PrintScriptOutcome, PrintScriptFailure> run(const PrintScriptRequest& request) override;

 private:
  HiddenProcessRunner& processes_;
};

}  // namespace pdv::platform
