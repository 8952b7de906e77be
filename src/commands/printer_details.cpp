#include "commands/printer_details.hpp"

#include "text/json_record_reader.hpp"
#include "text/json_record_writer.hpp"

namespace pdv::commands {
namespace {

// Keys the reader does not know are skipped; a key given twice is refused.
const text::RecordReader<WindowsPrinterDetails>& windows_printer_details_reader() {
  static const text::RecordReader<WindowsPrinterDetails> reader(
      "WindowsPrinterDetails", text::UnknownFields::skip,
      {
          text::field("Name", &WindowsPrinterDetails::name),
          text::field_or("Default", &WindowsPrinterDetails::is_default, false),
          text::field_or("WorkOffline", &WindowsPrinterDetails::work_offline, false),
          text::field_or("PrinterStatus", &WindowsPrinterDetails::printer_status, std::int64_t{0}),
          text::field("DriverName", &WindowsPrinterDetails::driver_name),
          text::field("PortName", &WindowsPrinterDetails::port_name),
      });
  return reader;
}

void write_printer_info(text::JsonWriter& out, const PrinterInfo& printer) {
  out.begin_object();
  out.member("name", printer.name);
  out.member("isDefault", printer.is_default);
  out.member("offline", printer.offline);
  out.member("status", printer.status);
  out.member("driverName", printer.driver_name);
  out.member("portName", printer.port_name);
  out.end_object();
}

}  // namespace

std::expected<std::vector<WindowsPrinterDetails>, std::string> read_windows_printer_details_list(
    std::string_view text) {
  return text::read_json_text(text, text::array_of(windows_printer_details_reader().reader()));
}

std::string map_printer_status(std::int64_t printer_status) {
  switch (printer_status) {
    case 3:
      return "Pronta";
    case 4:
      return "Imprimindo";
    case 5:
      return "Aquecendo";
    case 6:
      return "Interrompida";
    case 7:
      return "Offline";
    default:
      return "Instalada";
  }
}

PrinterInfo to_printer_info(const WindowsPrinterDetails& details) {
  PrinterInfo printer;
  printer.name = details.name;
  printer.is_default = details.is_default;
  printer.offline = details.work_offline || details.printer_status == 7;
  printer.status = map_printer_status(details.printer_status);
  printer.driver_name = details.driver_name;
  printer.port_name = details.port_name;
  return printer;
}

std::string printer_info_to_json(const PrinterInfo& printer) {
  text::JsonWriter out;
  write_printer_info(out, printer);
  return out.take();
}

std::string printer_info_list_to_json(const std::vector<PrinterInfo>& printers) {
  text::JsonWriter out;
  out.begin_array();
  for (const auto& printer : printers) write_printer_info(out, printer);
  out.end_array();
  return out.take();
}

}  // namespace pdv::commands
