/*
 * Checks a fiscal receipt, packs it into a PowerShell request and runs it, turning each way of
 * failing into a message for the cashier. Control passes from check_danfce_document to
 * fiscal_print_request to the runner, and a failed check ends it before any process is started.
 * The request carries the page settings twice, as script text in the arguments and as plain values
 * in a FiscalImageScript.
 */
#include "fiscal_print/print_danfce_image.hpp"

#include "fiscal_print/danfce_page.hpp"
#include "fiscal_print/encoded_command.hpp"
#include "fiscal_print/fiscal_print_script.hpp"
#include "text/base64.hpp"
#include "text/error_flow.hpp"

namespace pdv::fiscal_print {
namespace {

const std::string& encoded_fiscal_print_script() {
  // Encoded once and reused, which works because the script text does not depend on the image or
  // the printer.
  static const std::string encoded = powershell_encoded_command(fiscal_print_script());
  return encoded;
}

std::string failure_message(const platform::PrintScriptFailure& failure) {
  using Stage = platform::PrintScriptFailure::Stage;
  switch (failure.stage) {
    case Stage::start:
      return "Não foi possível iniciar a impressão fiscal do Windows";
    case Stage::input_unavailable:
      return "Canal de impressão indisponível";
    case Stage::write_input:
      return "Falha ao enviar o DANFC-e à impressão";
    // Leaves the switch for the return below it, so that the function also returns a text for a
    // stage value outside the listed ones.
    case Stage::wait:
      break;
  }
  return "Falha ao aguardar a fila fiscal";
}

}  // namespace

platform::PrintScriptRequest fiscal_print_request(const DanfceImage& image, std::string_view printer_name) {
  platform::PrintScriptRequest request;
  // No profile is loaded and no prompt is shown, so the user's PowerShell settings stay out of the
  // run and nothing waits for an answer.
  request.arguments = {"-NoProfile", "-NonInteractive", "-EncodedCommand", encoded_fiscal_print_script()};
  // The image is encoded again from the decoded bytes, so the request depends on the checked image
  // alone and not on the text the caller received.
  request.standard_input = fiscal_print_input(text::base64_encode(image.png), printer_name);
  platform::FiscalImageScript script;
  script.document_name = kDanfceDocumentName;
  script.paper.name = kDanfcePaperName;
  script.paper.width = kDanfcePaperWidth;
  // As the script computes it; a checked image keeps it near the limit.
  script.paper.height = static_cast<int>(danfce_page_height(image.width, image.height));
  // This limit, the margin and the smallest drawn width also stand as literals in the script
  // (4000, 4 and 270). A change here must be made there too, or the two descriptions of the page
  // drift apart.
  script.max_paper_height = kDanfceMaxPaperHeight;
  script.margin = kDanfceMargin;
  script.min_drawn_width = kDanfceMinDrawnWidth;
  request.script = std::move(script);
  return request;
}

std::expected<void, std::string> print_danfce_image(platform::PrintScriptRunner& runner, std::string_view printer_name,
                                                    std::string_view pdf_base64, std::string_view png_base64) {
  PDV_TAKE(image, check_danfce_document(printer_name, pdf_base64, png_base64));
  auto ended = runner.run(fiscal_print_request(*image, printer_name));
  // This branch means that the script could not be started, fed or awaited; a script that ran and
  // refused the job shows up in the exit code instead.
  if (!ended) return std::unexpected(failure_message(ended.error()));
  // Whatever the script refused (queue, page height, driver), the cashier gets
  // one message: its own texts go to standard error, which nobody reads.
  if (ended->exit_code != 0) {
    return std::unexpected(
        "Impressão fiscal não confirmada. Confira fila, papel de 80 mm e tamanho do cupom antes de reimprimir; "
        "não reemita a nota");
  }
  return {};
}

std::expected<void, std::string> print_danfce_image(std::string_view printer_name, std::string_view pdf_base64,
                                                    std::string_view png_base64) {
  // Same steps with the system's own runner; the overload above accepts another one.
  return print_danfce_image(platform::system_print_script_runner(), printer_name, pdf_base64, png_base64);
}

}  // namespace pdv::fiscal_print
