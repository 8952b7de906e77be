/*
 * Exposes the payer attempt ledger to the page: look up an unsettled attempt, claim one, finish
 * it, complete it. Claim and finish read a whole attempt record through the same reader, while
 * complete needs only the sale and scope.
 */
#include "commands/command_table.hpp"
#include "commands/result_json.hpp"
#include "database/payer_attempt.hpp"
#include "database/payer_ledger.hpp"

namespace pdv::commands {
namespace {

CommandOutcome payer_unsettled(CommandCall& call) {
  PDV_TAKE(attempt, database::read_unsettled_payer_attempt(*call.state));
  // Two layers: the outer one tells whether the read worked, the inner one whether an attempt was
  // found. None found is a null answer, not an error.
  if (!*attempt) return null_result();
  return database::payer_attempt_to_json(**attempt);
}

CommandOutcome payer_claim(CommandCall& call) {
  PDV_TAKE(attempt, call.arguments.record("attempt", database::payer_attempt_reader()));
  PDV_TAKE(claimed, database::claim_payer_attempt(*call.state, *attempt));
  // A claim that comes back false is still a successful answer; the page must look at the value.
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

}  // namespace

std::span<const CommandRow> payer_commands() {
  static constexpr CommandRow kRows[] = {
      {"payer_unsettled", kTakesState, RunsOn::worker, payer_unsettled},
      {"payer_claim", kTakesState, RunsOn::worker, payer_claim},
      {"payer_finish", kTakesState, RunsOn::worker, payer_finish},
      {"payer_complete", kTakesState, RunsOn::worker, payer_complete},
  };
  return kRows;
}

}  // namespace pdv::commands
