/*
 * Moves the terminal settings between three forms: JSON, a database row and the
 * TerminalConfiguration struct. Both JSON directions go through one shared field table, so a key
 * added there is read and written alike. The row direction is separate: a fixed SELECT names the
 * columns and a positional reader takes them one after another, so those two lists must change
 * together. A new setting therefore needs an entry in the struct, the field table, the SELECT and
 * the row reader.
 */
#include "database/terminal_configuration.hpp"

#include "build_settings.hpp"
#include "text/error_flow.hpp"
#include "text/json_record_reader.hpp"

namespace pdv::database {
namespace {

using Config = TerminalConfiguration;

// The record's fields, read and written in this order.
const text::RecordReader<Config>& reader() {
  using text::field;
  // Built on the first call and shared afterwards; C++ makes that first construction safe between
  // threads. Position matters as well as the key: in the array form, a field inserted in the
  // middle shifts the place of those after it.
  static const text::RecordReader<Config> instance(
      "TerminalConfiguration", text::UnknownFields::skip,
      {
          field("apiBaseUrl", &Config::api_base_url),
          field("companyId", &Config::company_id),
          field("companyName", &Config::company_name),
          field("businessUnitId", &Config::business_unit_id),
          field("businessUnitName", &Config::business_unit_name),
          field("terminalId", &Config::terminal_id),
          field("terminalName", &Config::terminal_name),
          field("touchMode", &Config::touch_mode),
          field("autoFullscreen", &Config::auto_fullscreen),
          field("simulatorMode", &Config::simulator_mode),
          field("updateChannel", &Config::update_channel),
          field("printerMode", &Config::printer_mode),
          field("printerName", &Config::printer_name),
          field("printerWidth", &Config::printer_width),
          field("autoPrintNonFiscal", &Config::auto_print_non_fiscal),
          field("autoPrintFiscal", &Config::auto_print_fiscal),
          field("printCopies", &Config::print_copies),
          field("openDrawerOnCash", &Config::open_drawer_on_cash),
          field("tefMode", &Config::tef_mode),
          field("tefEndpoint", &Config::tef_endpoint),
          field("tefMerchantId", &Config::tef_merchant_id),
          field("tefToken", &Config::tef_token),
          field("tefTimeoutSeconds", &Config::tef_timeout_seconds),
          field("configuredAt", &Config::configured_at),
      });
  return instance;
}

// The columns in the order the table holds them, which the row reader below
// takes them in: the record's order, except that configured_at (last in the
// record) stands twelfth, among the columns of the first schema, before the
// printer and card-service columns that migrations add after them.
constexpr std::string_view kSelect =
    "SELECT api_base_url, company_id, company_name, business_unit_id, business_unit_name, terminal_id, "
    "terminal_name, touch_mode, auto_fullscreen, simulator_mode, update_channel, configured_at, printer_mode, "
    "printer_name, printer_width, auto_print_non_fiscal, auto_print_fiscal, print_copies, open_drawer_on_cash, "
    "tef_mode, tef_endpoint, tef_merchant_id, tef_token, tef_timeout_seconds "
    "FROM terminal_configuration WHERE singleton = 1";

}  // namespace

std::expected<TerminalConfiguration, std::string> terminal_configuration_from_json(const nlohmann::json& value) {
  return reader().from_json(value);
}

// Appends to a writer the caller owns, so the record can stand inside a larger JSON text; the
// function below returns it as a string of its own.
void write_terminal_configuration_json(text::JsonWriter& out, const TerminalConfiguration& configuration) {
  reader().write(out, configuration);
}

std::string terminal_configuration_to_json(const TerminalConfiguration& configuration) {
  return reader().to_json(configuration);
}

// Sets just the four plain strings, which would otherwise be empty. The rest comes from the
// struct's initialisers, for example a printer width of 80, one copy and a timeout of 45, while
// the optional fields stay without a value.
TerminalConfiguration default_terminal_configuration() {
  TerminalConfiguration c;
  c.api_base_url = build_settings::kDefaultApiBaseUrl;
  c.update_channel = "stable";
  c.printer_mode = "SIMULATED";
  c.tef_mode = "DISABLED";
  return c;
}

std::expected<TerminalConfiguration, std::string> terminal_configuration_from_row(const Statement& row) {
  TerminalConfiguration c;
  RowReader read(row);
  read(c.api_base_url);
  read(c.company_id);
  read(c.company_name);
  read(c.business_unit_id);
  read(c.business_unit_name);
  read(c.terminal_id);
  read(c.terminal_name);
  read(c.touch_mode);
  read(c.auto_fullscreen);
  read(c.simulator_mode);
  read(c.update_channel);
  // Must stay twelfth: moved to the end, as in the record, it would leave printer_mode to take the
  // configured_at column and shift the fields after it by one.
  read(c.configured_at);
  read(c.printer_mode);
  read(c.printer_name);
  read(c.printer_width);
  read(c.auto_print_non_fiscal);
  read(c.auto_print_fiscal);
  read(c.print_copies);
  read(c.open_drawer_on_cash);
  read(c.tef_mode);
  read(c.tef_endpoint);
  read(c.tef_merchant_id);
  read(c.tef_token);
  read(c.tef_timeout_seconds);
  // The reads above are not checked one by one; the reader is asked once here, before the filled
  // struct is handed out.
  PDV_CHECK(read.result());
  return c;
}

std::expected<TerminalConfiguration, std::string> load_terminal_configuration(Connection& connection) {
  return connection.query_row(kSelect, terminal_configuration_from_row);
}

}  // namespace pdv::database
