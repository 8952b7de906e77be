#include "platform/powershell_print_script_runner.hpp"

namespace pdv::platform {

std::expected<PrintScriptOutcome, PrintScriptFailure> PowerShellPrintScriptRunner::run(
    const PrintScriptRequest& request) {
  HiddenProcessRequest process;
  process.program = "powershell.exe";
  process.arguments = request.arguments;
  process.standard_input = request.standard_input.value_or(std::string());
  // No limit of the host's own: a print waits for the spooler.
  auto ended = processes_.run(process);
  // The seam reports a child that could not be started and input that could
  // not be written alike; both mean the script never ran.
  if (!ended) return std::unexpected(PrintScriptFailure{PrintScriptFailure::Stage::start, ended.error()});
  PrintScriptOutcome outcome;
  // A child ended by a signal did not succeed.
  outcome.exit_code = ended->exit_code.value_or(-1);
  outcome.standard_output = std::move(ended->standard_output);
  outcome.standard_error = std::move(ended->standard_error);
  return outcome;
}

}  // namespace pdv::platform
