#pragma once
// The terminal's settings: one record kept in the single terminal_configuration
// row. The host stores what the page sends and gives back what is stored; the
// only rule it applies is that the binding and the card-payment integration
// may not change while a Payer payment is unsettled.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "database/connection.hpp"
#include "text/json_record_writer.hpp"

namespace pdv {
class AppState;
}

namespace pdv::database {

// Fields in their wire order (keys in camelCase).
struct TerminalConfiguration {
  std::string api_base_url;
  std::optional<std::string> company_id;
  std::optional<std::string> company_name;
  std::optional<std::string> business_unit_id;
  std::optional<std::string> business_unit_name;
  std::optional<std::string> terminal_id;
  std::optional<std::string> terminal_name;
  bool touch_mode = true;
  bool auto_fullscreen = true;
  bool simulator_mode = true;
  std::string update_channel;
  std::string printer_mode;
  std::optional<std::string> printer_name;
  std::int64_t printer_width = 80;
  bool auto_print_non_fiscal = true;
  bool auto_print_fiscal = true;
  std::int64_t print_copies = 1;
  bool open_drawer_on_cash = true;
  std::string tef_mode;
  std::optional<std::string> tef_endpoint;
  std::optional<std::string> tef_merchant_id;
  std::optional<std::string> tef_token;
  std::int64_t tef_timeout_seconds = 45;
  std::optional<std::string> configured_at;

  bool operator==(const TerminalConfiguration&) const = default;
};

inline constexpr std::string_view kPayerBindingLockedText =
    "Concilie o pagamento Payer antes de trocar a empresa, terminal ou integrador";

// The argument "configuration" of save_terminal_configuration: an object (extra
// keys skipped) or the 24 fields as an array.
std::expected<TerminalConfiguration, std::string> terminal_configuration_from_json(const nlohmann::json& value);

void write_terminal_configuration_json(text::JsonWriter& out, const TerminalConfiguration& configuration);
std::string terminal_configuration_to_json(const TerminalConfiguration& configuration);

// The seed row's values; apiBaseUrl is the build's default API address.
TerminalConfiguration default_terminal_configuration();

// One row of the configuration query (columns in the query's order).
std::expected<TerminalConfiguration, std::string> terminal_configuration_from_row(const Statement& row);

// The stored record, on a connection whose AppState lock the caller holds.
std::expected<TerminalConfiguration, std::string> load_terminal_configuration(Connection& connection);

// Rewrites the stored row under the AppState lock. Fails with the Payer text
// when an unsettled attempt exists and a guarded field would change, and
// with "Query returned no rows" when the row is missing.
std::expected<void, std::string> store_terminal_configuration(AppState& state,
                                                              const TerminalConfiguration& configuration);

}  // namespace pdv::database
