/*
 * Runs a print script as a child process and translates the outcome into the print-script types. A
 * process error becomes a failure with its stage and text, while a child that ran gives an outcome
 * whatever its exit code.
 */
#include "platform/powershell_print_script_runner.hpp"

namespace pdv::platform {
namespace {

// Without a default case, a compiler can warn when a new stage is not mapped; "wait" leaves the
// switch for the final return.
PrintScriptFailure::Stage stage_of(HiddenProcessStage stage) {
  switch (stage) {
    case HiddenProcessStage::start:
      return PrintScriptFailure::Stage::start;
    case HiddenProcessStage::input_channel:
      return PrintScriptFailure::Stage::input_unavailable;
    case HiddenProcessStage::write_input:
      return PrintScriptFailure::Stage::write_input;
    case HiddenProcessStage::wait:
      break;
  }
  return PrintScriptFailure::Stage::wait;
}

}  // namespace

std::expected<PrintScriptOutcome, PrintScriptFailure> PowerShellPrintScriptRunner::run(
    const PrintScriptRequest& request) {
  HiddenProcessRequest process;
  process.program = "powershell.exe";
  process.arguments = request.arguments;
  // A missing input and an empty one look the same to the process runner.
  process.standard_input = request.standard_input.value_or(std::string());
  // No limit of the host's own: a print waits for the spooler.
  auto ended = processes_.execute(process);
  if (!ended) return std::unexpected(PrintScriptFailure{stage_of(ended.error().stage), std::move(ended.error().text)});
  PrintScriptOutcome outcome;
  // A child ended by a signal did not succeed.
  outcome.exit_code = ended->exit_code.value_or(-1);
  outcome.standard_output = std::move(ended->standard_output);
  outcome.standard_error = std::move(ended->standard_error);
  return outcome;
}

}  // namespace pdv::platform
