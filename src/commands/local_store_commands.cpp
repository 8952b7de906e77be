/*
 * Binds the page's session, configuration, log, PIN and reset commands to the local store. Each
 * body reads what arguments it has, makes one database call on call.state, and answers with that
 * call's result as JSON, or with null when there is nothing to report. The table at the end ties
 * the command names to these bodies and is what the rest of the program receives.
 */
#include "commands/command_table.hpp"
#include "commands/result_json.hpp"
#include "database/device_session.hpp"
#include "database/local_log.hpp"
#include "database/pin_check.hpp"
#include "database/terminal_configuration.hpp"
#include "database/terminal_reset.hpp"

namespace pdv::commands {
namespace {

CommandOutcome bootstrap(CommandCall& call) {
  PDV_TAKE(result, database::read_bootstrap_result(*call.state));
  return database::bootstrap_result_to_json(*result);
}

CommandOutcome save_terminal_configuration(CommandCall& call) {
  PDV_TAKE(configuration, call.arguments.record("configuration", database::terminal_configuration_from_json));
  // The name `stored` is needed by the macro alone; success carries no value, so the page gets
  // null.
  PDV_TAKE(stored, database::store_terminal_configuration(*call.state, *configuration));
  return null_result();
}

CommandOutcome save_local_session(CommandCall& call) {
  PDV_TAKE(session, call.arguments.record("session", database::local_session_from_json));
  PDV_TAKE(stored, database::store_local_session(*call.state, *session));
  return null_result();
}

CommandOutcome clear_local_session(CommandCall& call) {
  PDV_TAKE(deleted, database::delete_local_session(*call.state));
  return null_result();
}

CommandOutcome reset_terminal_as_new(CommandCall& call) {
  // Both texts are read before the store is touched, and go on as received: this body does not
  // compare the confirmation with anything.
  PDV_TAKE(reason, call.arguments.text("reason"));
  PDV_TAKE(confirmation, call.arguments.text("confirmation"));
  // The time comes from the clock in call.services, so a caller with services of its own also
  // decides the time used here.
  PDV_TAKE(result, database::archive_and_reset_terminal(*call.state, *reason, *confirmation, call.services.clock));
  return database::reset_terminal_result_to_json(*result);
}

CommandOutcome verify_administrative_pin(CommandCall& call) {
  PDV_TAKE(pin, call.arguments.text("pin"));
  PDV_TAKE(approval, database::check_administrative_pin(*call.state, *pin, call.services.clock));
  return database::pin_approval_to_json(*approval);
}

CommandOutcome append_local_log(CommandCall& call) {
  PDV_TAKE(level, call.arguments.text("level"));
  PDV_TAKE(category, call.arguments.text("category"));
  PDV_TAKE(message, call.arguments.text("message"));
  // The context may be absent, and is handed on as an optional, so "none given" stays distinct
  // from an empty text. It is not parsed as JSON here.
  PDV_TAKE(context_json, call.arguments.optional_text("contextJson"));
  PDV_TAKE(inserted, database::insert_local_log(*call.state, *level, *category, *message, *context_json));
  return null_result();
}

CommandOutcome list_local_logs(CommandCall& call) {
  PDV_TAKE(limit, call.arguments.i64("limit"));
  PDV_TAKE(logs, database::read_local_logs(*call.state, *limit));
  return database::local_logs_to_json(*logs);
}

}  // namespace

// The bodies dereference call.state without a test, so a row added here for such a body must carry
// kTakesState.
std::span<const CommandRow> local_store_commands() {
  // Static storage keeps the rows alive after the return; the span only points at them.
  static constexpr CommandRow kRows[] = {
      {"bootstrap", kTakesState, RunsOn::worker, bootstrap},
      {"save_terminal_configuration", kTakesState, RunsOn::worker, save_terminal_configuration},
      {"save_local_session", kTakesState, RunsOn::worker, save_local_session},
      {"clear_local_session", kTakesState, RunsOn::worker, clear_local_session},
      {"reset_terminal_as_new", kTakesState, RunsOn::worker, reset_terminal_as_new},
      {"verify_administrative_pin", kTakesState, RunsOn::worker, verify_administrative_pin},
      {"append_local_log", kTakesState, RunsOn::worker, append_local_log},
      {"list_local_logs", kTakesState, RunsOn::worker, list_local_logs},
  };
  return kRows;
}

}  // namespace pdv::commands
