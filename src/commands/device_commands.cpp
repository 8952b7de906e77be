#include "commands/command_bodies.hpp"
#include "commands/downloads_page.hpp"
#include "commands/result_json.hpp"

namespace pdv::commands::bodies {

CommandOutcome local_tef_request(CommandCall& call) { return not_available(call); }
CommandOutcome print_fiscal_document(CommandCall& call) { return not_available(call); }
CommandOutcome print_system_document(CommandCall& call) { return not_available(call); }
CommandOutcome list_system_printer_details(CommandCall& call) { return not_available(call); }
CommandOutcome list_system_printers(CommandCall& call) { return not_available(call); }

CommandOutcome open_downloads_page(CommandCall& call) {
  auto url = call.arguments.text("url");
  if (!url) return std::unexpected(url.error());
  if (auto opened = launch_downloads_page(*url, call.services.url_opener); !opened) {
    return std::unexpected(opened.error());
  }
  return null_result();
}

}  // namespace pdv::commands::bodies
