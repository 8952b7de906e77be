/*
 * Keeps the ledger of card-payment attempts in payer_attempts, where at most one may be unsettled,
 * meaning PENDING or APPROVED. An attempt is claimed as PENDING, finished as APPROVED, REJECTED or
 * ABORTED, and an approved one is completed once its sale matches. Every public step on AppState
 * holds its lock from the first check to the last write, so the state it checked cannot change
 * through another holder of that lock. The status is stored both in its column and inside the JSON
 * payload, and each write sets the two together.
 */
#include "database/payer_ledger.hpp"

#include "database/app_state.hpp"
#include "text/error_flow.hpp"

namespace pdv::database {
namespace {

std::expected<std::string, std::string> payload_of(const Statement& row) { return row.get<std::string>(0); }

// The fields that make two attempts the same payment order (the id aside).
bool same_order(const PayerAttempt& a, const PayerAttempt& b) {
  // Status and authorization are left out because they change as the attempt advances. Amounts are
  // compared exactly, so 10.00 and 10.01 are different orders.
  return a.sale_id == b.sale_id && a.scope == b.scope && a.endpoint == b.endpoint && a.amount == b.amount &&
         a.payment_type == b.payment_type;
}

// Inserts the claimed attempt. The table's one UNIQUE constraint is the
// one-unsettled index (the id is its primary key, with a code of its own), so
// only SQLITE_CONSTRAINT_UNIQUE means another attempt is open; any other
// failure is the database's own.
std::expected<void, std::string> insert_pending(Connection& connection, const PayerAttempt& attempt,
                                                const std::string& payload) {
  auto inserted = connection.execute("INSERT INTO payer_attempts(id,sale_id,status,payload_json) VALUES (?1,?2,'PENDING',?3)",
                                     attempt.id, attempt.sale_id, payload);
  if (inserted) return {};
  if (inserted.error().code == SQLITE_CONSTRAINT_UNIQUE) return std::unexpected(std::string(kPayerUnsettledExistsText));
  return std::unexpected(std::move(inserted.error().text));
}

}  // namespace

std::expected<std::optional<PayerAttempt>, std::string> load_unsettled_payer_attempt(Connection& connection) {
  // The column picks the row, but the returned attempt comes wholly from the payload. LIMIT 1
  // needs no ordering because the unique index allows one unsettled row.
  PDV_TAKE(payload, connection.query_optional(
      "SELECT payload_json FROM payer_attempts WHERE status IN ('PENDING','APPROVED') LIMIT 1", payload_of));
  if (!*payload) return std::optional<PayerAttempt>();
  PDV_TAKE(attempt, payer_attempt_from_json(**payload));
  return std::optional<PayerAttempt>(std::move(*attempt));
}

std::expected<std::optional<PayerAttempt>, std::string> read_unsettled_payer_attempt(AppState& state) {
  PDV_TAKE(guard, state.lock());
  return load_unsettled_payer_attempt(guard->connection());
}

// Returns true when a new row was written and false when the same order is already stored under
// this id, so a caller can tell a fresh claim from a repeat.
std::expected<bool, std::string> claim_payer_attempt(AppState& state, const PayerAttempt& attempt) {
  PDV_TAKE(guard, state.lock());
  Connection& connection = guard->connection();

  PDV_CHECK(validate_payer_attempt(attempt));
  if (attempt.status != "PENDING" || attempt.authorization) return std::unexpected(std::string(kPayerClaimNotPendingText));

  // The lookup ignores status: repeating the claim of an attempt that is already COMPLETED also
  // gives false and opens nothing new.
  PDV_TAKE(stored_payload,
           connection.query_optional("SELECT payload_json FROM payer_attempts WHERE id = ?1", payload_of, attempt.id));
  if (*stored_payload) {
    PDV_TAKE(stored, payer_attempt_from_json(**stored_payload));
    if (same_order(*stored, attempt)) return false;
    return std::unexpected(std::string(kPayerIdTakenText));
  }

  PDV_CHECK(insert_pending(connection, attempt, payer_attempt_to_json(attempt)));
  return true;
}

std::expected<void, std::string> finish_payer_attempt(AppState& state, const PayerAttempt& attempt) {
  PDV_TAKE(guard, state.lock());
  Connection& connection = guard->connection();

  PDV_CHECK(validate_payer_attempt(attempt));
  if (attempt.status != "APPROVED" && attempt.status != "REJECTED" && attempt.status != "ABORTED")
    return std::unexpected(std::string(kPayerResultInvalidText));

  PDV_TAKE(unsettled, load_unsettled_payer_attempt(connection));
  if (!*unsettled) return std::unexpected(std::string(kPayerNoOrderText));
  const PayerAttempt& stored = **unsettled;
  // A result is accepted only for the open attempt itself, with every order field unchanged. Once
  // APPROVED is stored, a second result is refused here.
  if (stored.status != "PENDING" || stored.id != attempt.id || !same_order(stored, attempt))
    return std::unexpected(std::string(kPayerResultMismatchText));

  PDV_TAKE(updated, connection.execute("UPDATE payer_attempts SET status=?1,payload_json=?2 WHERE id=?3 AND status='PENDING'",
                                    attempt.status, payer_attempt_to_json(attempt), attempt.id));
  return {};
}

std::expected<void, std::string> complete_payer_attempt(AppState& state, std::string_view sale_id,
                                                        std::string_view scope) {
  PDV_TAKE(guard, state.lock());
  Connection& connection = guard->connection();

  PDV_TAKE(unsettled, load_unsettled_payer_attempt(connection));
  // With nothing unsettled this succeeds without writing, so repeating a completion does no harm.
  if (!*unsettled) return {};
  PayerAttempt stored = std::move(**unsettled);
  if (stored.sale_id != sale_id || stored.scope != scope || stored.status != "APPROVED")
    return std::unexpected(std::string(kPayerSaleMismatchText));

  // Changed before serialising, so that the payload says COMPLETED like the column; the stored
  // authorization is kept.
  stored.status = "COMPLETED";
  PDV_TAKE(updated, connection.execute("UPDATE payer_attempts SET status='COMPLETED',payload_json=?1 WHERE id=?2",
                                    payer_attempt_to_json(stored), stored.id));
  return {};
}

}  // namespace pdv::database
