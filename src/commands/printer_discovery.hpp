#pragma once
// Listing the printer queues installed on the computer, for the page to pick
// the receipt printer from.

#include <expected>
#include <string>
#include <vector>

#include "commands/printer_details.hpp"
#include "platform/print_script_runner.hpp"

namespace pdv::commands {

// One line, passed after -Command. It stops at the first error, so a query
// that fails is reported as a failure and never as an empty list.
const std::string& printer_query_script();
platform::PrintScriptRequest printer_query_request();

// The queues in the order the query printed them: nothing sorted, filtered or
// merged. Blocks until the query has ended.
std::expected<std::vector<PrinterInfo>, std::string> query_system_printers(platform::PrintScriptRunner& runner);
std::expected<std::vector<PrinterInfo>, std::string> query_system_printers();

std::vector<std::string> collect_printer_names(const std::vector<PrinterInfo>& printers);

}  // namespace pdv::commands
