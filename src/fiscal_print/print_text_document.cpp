/*
 * Sends plain text to a printer through a PowerShell script built for the chosen paper width.
 * text_print_request puts the script in the arguments, the text and queue name on standard input,
 * and the same page settings in a TextPrintScript. print_text_document runs that request and
 * reports a runner failure and a non-zero exit code with different messages.
 */
#include "fiscal_print/print_text_document.hpp"

#include "fiscal_print/encoded_command.hpp"
#include "fiscal_print/text_print_script.hpp"
#include "text/unicode.hpp"

namespace pdv::fiscal_print {

platform::PrintScriptRequest text_print_request(std::string_view printer_name, std::string_view content,
                                                std::uint16_t width_mm) {
  // Worked out once, so the script text and the paper description below get the same width.
  const int paper_width = text_paper_width(width_mm);
  platform::PrintScriptRequest request;
  // Encoded on each call because the paper width is written into the script text, unlike the
  // fiscal script, which is constant and cached.
  request.arguments = {"-NoProfile", "-NonInteractive", "-EncodedCommand",
                       powershell_encoded_command(text_print_script(paper_width))};
  request.standard_input = text_print_input(content, printer_name);
  platform::TextPrintScript script;
  script.document_name = kTextDocumentName;
  // The script spells out its paper name, height, margin and font as literals, so a change to one
  // of these constants has to be repeated in text_print_script.
  script.paper = {kTextPaperName, paper_width, kTextPaperHeight};
  script.margin = kTextMargin;
  script.font_family = kTextFontFamily;
  script.font_points = kTextFontPoints;
  request.script = std::move(script);
  return request;
}

std::expected<void, std::string> print_text_document(platform::PrintScriptRunner& runner,
                                                     std::string_view printer_name, std::string_view content,
                                                     std::uint16_t width_mm) {
  // The only check: the name goes on untrimmed, and the script decides
  // whether such a queue exists.
  if (text::trim_white_space(printer_name).empty()) return std::unexpected("Selecione uma impressora instalada");
  auto ended = runner.run(text_print_request(printer_name, content, width_mm));
  // Starting, feeding or awaiting the child failed: the system's own text.
  if (!ended) return std::unexpected(std::move(ended.error().system_text));
  // A non-zero exit code covers what the script itself threw, such as an unknown queue; its
  // detailed text is not passed on.
  if (ended->exit_code != 0) return std::unexpected("O Windows não conseguiu imprimir o documento");
  return {};
}

std::expected<void, std::string> print_text_document(std::string_view printer_name, std::string_view content,
                                                     std::uint16_t width_mm) {
  // Same steps with the system's own runner.
  return print_text_document(platform::system_print_script_runner(), printer_name, content, width_mm);
}

}  // namespace pdv::fiscal_print
