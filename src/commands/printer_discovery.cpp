/*
 * Asks Windows for its installed printers by running a PowerShell command through a
 * PrintScriptRunner. The request carries the script text; the run's exit code decides between
 * standard error, used for the failure message, and standard output, which is trimmed, parsed as
 * JSON and converted to PrinterInfo records. Starting, running and parsing each fail with their
 * own Portuguese message.
 */
#include "commands/printer_discovery.hpp"

#include "text/unicode.hpp"
#include "text/utf8_path.hpp"

namespace pdv::commands {

const std::string& printer_query_script() {
  // -InputObject keeps the output an array for zero or one printer too.
  static const std::string script =
      "$ErrorActionPreference = 'Stop'; "
      "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; "
      "$items = @(Get-CimInstance Win32_Printer | "
      "Select-Object Name, Default, WorkOffline, PrinterStatus, DriverName, PortName); "
      "ConvertTo-Json -InputObject $items -Compress";
  return script;
}

platform::PrintScriptRequest printer_query_request() {
  platform::PrintScriptRequest request;
  // A profile script could print text ahead of the JSON, and a prompt would wait for input nobody
  // can give; the first two switches prevent both.
  request.arguments = {"-NoProfile", "-NonInteractive", "-Command", printer_query_script()};
  request.script = platform::PrinterQueryScript{};
  return request;
}

std::expected<std::vector<PrinterInfo>, std::string> query_system_printers(platform::PrintScriptRunner& runner) {
  auto ended = runner.run(printer_query_request());
  if (!ended) return std::unexpected("Não foi possível consultar o serviço de impressão: " + ended.error().system_text);
  if (ended->exit_code != 0) {
    std::string error = text::utf8_lossy(ended->standard_error);
    return std::unexpected("O Windows não conseguiu consultar as impressoras: " +
                           std::string(text::trim_white_space(error)));
  }
  // Has to outlive trimmed, which is only a view into it.
  std::string output = text::utf8_lossy(ended->standard_output);
  std::string_view trimmed = text::trim_white_space(output);
  // No printers normally arrives as "[]"; blank output counts as an empty list too instead of
  // reaching the JSON reader.
  if (trimmed.empty()) return std::vector<PrinterInfo>{};
  auto details = read_windows_printer_details_list(trimmed);
  if (!details) return std::unexpected("Resposta inválida do serviço de impressão: " + details.error());
  std::vector<PrinterInfo> printers;
  printers.reserve(details->size());
  for (const auto& printer : *details) printers.push_back(to_printer_info(printer));
  return printers;
}

std::expected<std::vector<PrinterInfo>, std::string> query_system_printers() {
  return query_system_printers(platform::system_print_script_runner());
}

std::vector<std::string> collect_printer_names(const std::vector<PrinterInfo>& printers) {
  std::vector<std::string> names;
  names.reserve(printers.size());
  for (const auto& printer : printers) names.push_back(printer.name);
  return names;
}

}  // namespace pdv::commands
