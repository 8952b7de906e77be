/*
 * Replaces the saved configuration of the terminal in one UPDATE of its single row. The state lock
 * is taken first and held to the end, so the Payer check, the comparison with the stored values
 * and the write all see the same data. An unsettled Payer attempt does not block saving as such:
 * it blocks a change to the fields that same_binding compares, while printer or display settings
 * can still be saved.
 */
#include "database/app_state.hpp"
#include "database/payer_ledger.hpp"
#include "database/terminal_configuration.hpp"
#include "text/error_flow.hpp"

namespace pdv::database {
namespace {

using Config = TerminalConfiguration;

// Values are bound by position: ?1 to ?24 follow the argument order of the execute call below. A
// new column needs its place in both lists, or later values land in the wrong columns.
constexpr std::string_view kUpdate =
    "UPDATE terminal_configuration SET api_base_url = ?1, company_id = ?2, company_name = ?3, "
    "business_unit_id = ?4, business_unit_name = ?5, terminal_id = ?6, terminal_name = ?7, touch_mode = ?8, "
    "auto_fullscreen = ?9, simulator_mode = ?10, update_channel = ?11, configured_at = ?12, printer_mode = ?13, "
    "printer_name = ?14, printer_width = ?15, auto_print_non_fiscal = ?16, auto_print_fiscal = ?17, "
    "print_copies = ?18, open_drawer_on_cash = ?19, tef_mode = ?20, tef_endpoint = ?21, tef_merchant_id = ?22, "
    "tef_token = ?23, tef_timeout_seconds = ?24, updated_at = CURRENT_TIMESTAMP WHERE singleton = 1";

// The fields that tie the terminal to a company and a card integrator:
// byte-for-byte equal, absent equal only to absent.
bool same_binding(const Config& a, const Config& b) {
  return a.tef_mode == b.tef_mode && a.tef_endpoint == b.tef_endpoint && a.company_id == b.company_id &&
         a.business_unit_id == b.business_unit_id && a.terminal_id == b.terminal_id &&
         a.api_base_url == b.api_base_url;
}

}  // namespace

std::expected<void, std::string> store_terminal_configuration(AppState& state, const TerminalConfiguration& c) {
  PDV_TAKE(guard, state.lock());
  Connection& connection = guard->connection();

  // Two layers: the outer result tells whether the ledger could be read, the inner optional
  // whether an unsettled attempt exists.
  PDV_TAKE(unsettled, load_unsettled_payer_attempt(connection));
  if (*unsettled) {
    // The stored row is read just for this comparison; with no unsettled attempt the new values
    // are written without looking at the old ones.
    PDV_TAKE(stored, load_terminal_configuration(connection));
    if (!same_binding(*stored, c)) return std::unexpected(std::string(kPayerBindingLockedText));
  }

  PDV_TAKE(changed, connection.execute(kUpdate, c.api_base_url, c.company_id, c.company_name, c.business_unit_id,
                                    c.business_unit_name, c.terminal_id, c.terminal_name, c.touch_mode,
                                    c.auto_fullscreen, c.simulator_mode, c.update_channel, c.configured_at,
                                    c.printer_mode, c.printer_name, c.printer_width, c.auto_print_non_fiscal,
                                    c.auto_print_fiscal, c.print_copies, c.open_drawer_on_cash, c.tef_mode,
                                    c.tef_endpoint, c.tef_merchant_id, c.tef_token, c.tef_timeout_seconds));
  // A missing row would otherwise swallow the save while reporting success.
  if (*changed == 0) return std::unexpected(std::string(kNoRowsText));
  return {};
}

}  // namespace pdv::database
