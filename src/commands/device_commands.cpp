/*
 * Holds the bodies of the commands that reach devices and the system: the card-terminal exchange,
 * printing, printer listing and opening a page. Each body decodes its arguments, passes them to
 * one operation together with a runner or opener from the services, and turns the outcome into
 * JSON. None of them receives the application state, and all are registered to run on a worker,
 * where waiting does not hold up the event loop.
 */
#include "commands/command_table.hpp"
#include "commands/downloads_page.hpp"
#include "commands/local_tef_bridge.hpp"
#include "platform/local_tef_response.hpp"
#include "commands/printer_discovery.hpp"
#include "commands/result_json.hpp"
#include "fiscal_print/print_danfce_image.hpp"
#include "fiscal_print/print_text_document.hpp"

namespace pdv::commands {
namespace {

constexpr std::string_view kTefJobLostText = "Falha ao executar o diagnóstico do integrador TEF";

using TefAnswer = std::expected<platform::LocalTefHttpResponse, std::string>;

// The exchange runs on the blocking pool while this task waits for it; a job
// that ends without a value (it threw, or the pool dropped it) has its own text.
CommandOutcome local_tef_request(CommandCall& call) {
  // Arguments are read in this order and the first failure returns at once, so a call lacking both
  // "endpoint" and "path" is told only about "endpoint".
  PDV_TAKE(endpoint, call.arguments.text("endpoint"));
  PDV_TAKE(path, call.arguments.text("path"));
  PDV_TAKE(method, call.arguments.text("method"));
  PDV_TAKE(token, call.arguments.optional_text("token"));
  PDV_TAKE(payload_json, call.arguments.optional_text("payloadJson"));
  PDV_TAKE(timeout_seconds, call.arguments.u64("timeoutSeconds"));
  LocalTefRequest request{
      .endpoint = std::move(*endpoint),
      .path = std::move(*path),
      .method = std::move(*method),
      .token = std::move(*token),
      .payload = std::move(*payload_json),
      .timeout_seconds = *timeout_seconds,
  };
  // Bound as a reference to the runner itself, so the job does not capture the call, which belongs
  // to this task.
  platform::LocalTefExchangeRunner& runner = call.services.tef_exchanges;
  // The request moves into the job, which then owns its texts on the other thread. The separate
  // pool matters: were the job queued on the workers, all of them could end up waiting for jobs
  // that no worker is free to start.
  std::optional<TefAnswer> answer = run_on_pool_and_wait<TefAnswer>(
      call.services.blocking, [request = std::move(request), &runner] { return perform_local_tef_request(request, runner); });
  // Two layers are unpacked: an empty optional means the job gave no answer at all, while an
  // answer that holds an error carries the exchange's own text, returned by the next step.
  if (!answer) return std::unexpected(std::string(kTefJobLostText));
  PDV_TAKE(response, std::move(*answer));
  return platform::local_tef_http_response_to_json(*response);
}

CommandOutcome print_fiscal_document(CommandCall& call) {
  PDV_TAKE(printer_name, call.arguments.text("printerName"));
  PDV_TAKE(pdf_base64, call.arguments.text("pdfBase64"));
  PDV_TAKE(png_base64, call.arguments.text("pngBase64"));
  // The result is bound only so that a failure can leave the body; success is answered with a null
  // result.
  PDV_TAKE(printed,
           fiscal_print::print_danfce_image(call.services.print_scripts, *printer_name, *pdf_base64, *png_base64));
  return null_result();
}

CommandOutcome print_system_document(CommandCall& call) {
  PDV_TAKE(printer_name, call.arguments.text("printerName"));
  PDV_TAKE(content, call.arguments.text("content"));
  // Read as a 16-bit unsigned number, so a width that the reader refuses ends the call before
  // anything is printed.
  PDV_TAKE(width_mm, call.arguments.u16("widthMm"));
  PDV_TAKE(printed, fiscal_print::print_text_document(call.services.print_scripts, *printer_name, *content, *width_mm));
  return null_result();
}

CommandOutcome list_system_printer_details(CommandCall& call) {
  PDV_TAKE(printers, query_system_printers(call.services.print_scripts));
  return printer_info_list_to_json(*printers);
}

// Runs the same query as the detailed listing and reduces its result to names, so a failed query
// gives the same error text in both commands.
CommandOutcome list_system_printers(CommandCall& call) {
  PDV_TAKE(printers, query_system_printers(call.services.print_scripts));
  return list_of_texts_result(collect_printer_names(*printers));
}

CommandOutcome open_downloads_page(CommandCall& call) {
  PDV_TAKE(url, call.arguments.text("url"));
  PDV_TAKE(opened, launch_downloads_page(*url, call.services.url_opener));
  return null_result();
}

}  // namespace

std::span<const CommandRow> device_commands() {
  // Static storage keeps the rows alive behind the returned span, and the name views in them refer
  // to literals.
  static constexpr CommandRow kRows[] = {
      {"local_tef_request", kNoState, RunsOn::worker, local_tef_request},
      {"print_fiscal_document", kNoState, RunsOn::worker, print_fiscal_document},
      {"print_system_document", kNoState, RunsOn::worker, print_system_document},
      {"list_system_printer_details", kNoState, RunsOn::worker, list_system_printer_details},
      {"list_system_printers", kNoState, RunsOn::worker, list_system_printers},
      {"open_downloads_page", kNoState, RunsOn::worker, open_downloads_page},
  };
  return kRows;
}

}  // namespace pdv::commands
