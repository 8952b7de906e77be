#include "commands/command_bodies.hpp"
#include "commands/result_json.hpp"
#include "database/payer_attempt.hpp"
#include "database/payer_ledger.hpp"

namespace pdv::commands::bodies {

CommandOutcome payer_unsettled(CommandCall& call) {
  PDV_TAKE(attempt, database::read_unsettled_payer_attempt(*call.state));
  if (!*attempt) return null_result();
  return database::payer_attempt_to_json(**attempt);
}

CommandOutcome payer_claim(CommandCall& call) {
  PDV_TAKE(attempt, call.arguments.record("attempt", database::payer_attempt_reader()));
  PDV_TAKE(claimed, database::claim_payer_attempt(*call.state, *attempt));
  return boolean_result(*claimed);
}

CommandOutcome payer_finish(CommandCall& call) {
  PDV_TAKE(attempt, call.arguments.record("attempt", database::payer_attempt_reader()));
  PDV_TAKE(finished, database::finish_payer_attempt(*call.state, *attempt));
  return null_result();
}

CommandOutcome payer_complete(CommandCall& call) {
  PDV_TAKE(sale_id, call.arguments.text("saleId"));
  PDV_TAKE(scope, call.arguments.text("scope"));
  PDV_TAKE(completed, database::complete_payer_attempt(*call.state, *sale_id, *scope));
  return null_result();
}

}  // namespace pdv::commands::bodies
