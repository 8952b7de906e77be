#pragma once
// Printers as the system's printer query prints them, and as the page sees
// them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdv::commands {

// One queue as the query prints it (PascalCase keys, as the system names its
// properties). Read only, never sent to the page.
struct WindowsPrinterDetails {
  std::string name;
  bool is_default = false;
  bool work_offline = false;
  std::int64_t printer_status = 0;
  std::optional<std::string> driver_name;
  std::optional<std::string> port_name;
};

// One queue as the page sees it.
struct PrinterInfo {
  std::string name;
  bool is_default = false;
  bool offline = false;
  std::string status;  // a Portuguese label
  std::optional<std::string> driver_name;
  std::optional<std::string> port_name;

  friend bool operator==(const PrinterInfo&, const PrinterInfo&) = default;
};

// The whole output of the query: a JSON array of printer records, white space
// around it allowed. Failures carry the JSON reader's text.
std::expected<std::vector<WindowsPrinterDetails>, std::string> read_windows_printer_details_list(std::string_view text);

std::string map_printer_status(std::int64_t printer_status);
PrinterInfo to_printer_info(const WindowsPrinterDetails& details);

// Compact JSON, keys in declaration order, absent texts as null.
std::string printer_info_to_json(const PrinterInfo& printer);
std::string printer_info_list_to_json(const std::vector<PrinterInfo>& printers);

}  // namespace pdv::commands
