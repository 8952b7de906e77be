#pragma once
// The printing scripts carried out natively through CUPS, for a machine
// without PowerShell: the same request, the same standard input, and the
// output and exit code the script would have given.

#include "platform/print_script_runner.hpp"

namespace pdv::platform {

class CupsPrintScriptRunner final : public PrintScriptRunner {
 public:
  // Never fails to start: the server's own failures come back as a non-zero
  // exit code with their text on standard error, as the script reports them.
  std::expected<PrintScriptOutcome, PrintScriptFailure> run(const PrintScriptRequest& request) override;
};

}  // namespace pdv::platform
