/*
 * Passes each print request to the CUPS function for the kind of script its variant holds. Carry
 * needs an overload for every kind, or std::visit does not compile.
 */
#include "platform/linux/cups_print_script_runner.hpp"

#include "platform/linux/cups_print_job.hpp"
#include "platform/linux/cups_printer_query.hpp"

namespace pdv::platform {

std::expected<PrintScriptOutcome, PrintScriptFailure> CupsPrintScriptRunner::run(const PrintScriptRequest& request) {
  // Absent input becomes empty text, which both print functions refuse as invalid JSON.
  const std::string input = request.standard_input.value_or(std::string());
  struct Carry {
    const std::string& input;
    PrintScriptOutcome operator()(const PrinterQueryScript&) const { return run_cups_printer_query(); }
    PrintScriptOutcome operator()(const FiscalImageScript& script) const { return run_cups_fiscal_image(script, input); }
    PrintScriptOutcome operator()(const TextPrintScript& script) const { return run_cups_text_print(script, input); }
  };
  return std::visit(Carry{input}, request.script);
}

PrintScriptRunner& system_print_script_runner() {
  // Built on the first call and shared by later callers.
  static CupsPrintScriptRunner runner;
  return runner;
}

}  // namespace pdv::platform
