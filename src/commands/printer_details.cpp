/*
 * Reads the printer query's JSON into records, reshapes each into what the page shows, and writes
 * that back as JSON. Two field tables describe the formats, one for the system's key names and one
 * for the page's, so renaming a key means changing a table and not the conversion. The conversion
 * between them derives the offline flag and the status label.
 */
#include "commands/printer_details.hpp"

#include "text/json_record_reader.hpp"
#include "text/json_record_writer.hpp"

namespace pdv::commands {
namespace {

// Keys the reader does not know are skipped; a key given twice is refused.
const text::RecordReader<WindowsPrinterDetails>& windows_printer_details_reader() {
  // Built once, on the first call, and shared afterwards. The field_or entries supply a value for
  // a missing key: a record without PrinterStatus gets 0, which is later labelled "Instalada".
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

// What the page receives of each printer; never read back.
const text::RecordReader<PrinterInfo>& printer_info_fields() {
  // Serves the two writers below; a key's place in this list is its place in the output.
  static const text::RecordReader<PrinterInfo> fields("PrinterInfo", text::UnknownFields::refuse,
                                                      {
                                                          text::field("name", &PrinterInfo::name),
                                                          text::field("isDefault", &PrinterInfo::is_default),
                                                          text::field("offline", &PrinterInfo::offline),
                                                          text::field("status", &PrinterInfo::status),
                                                          text::field("driverName", &PrinterInfo::driver_name),
                                                          text::field("portName", &PrinterInfo::port_name),
                                                      });
  return fields;
}

}  // namespace

std::expected<std::vector<WindowsPrinterDetails>, std::string> read_windows_printer_details_list(
    std::string_view text) {
  return text::read_json_text(text, text::array_of(windows_printer_details_reader().reader()));
}

std::string map_printer_status(std::int64_t printer_status) {
  // Only 3 to 7 have labels of their own; other values, 0 and negative ones included, get the
  // general label, so an unfamiliar status never fails the list.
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
  // Either sign is enough. A queue set to work offline with status 3 has offline true while its
  // label still reads "Pronta", so the page should take the flag, not the label, as the answer.
  printer.offline = details.work_offline || details.printer_status == 7;
  printer.status = map_printer_status(details.printer_status);
  printer.driver_name = details.driver_name;
  printer.port_name = details.port_name;
  return printer;
}

std::string printer_info_to_json(const PrinterInfo& printer) { return printer_info_fields().to_json(printer); }

std::string printer_info_list_to_json(const std::vector<PrinterInfo>& printers) {
  // One writer takes the whole array, so the records go straight into the same text; an empty list
  // gives "[]".
  text::JsonWriter out;
  out.begin_array();
  for (const auto& printer : printers) printer_info_fields().write(out, printer);
  out.end_array();
  return out.take();
}

}  // namespace pdv::commands
