#pragma once
// The ledger of Payer attempts: at most one unsettled attempt ("PENDING" or
// "APPROVED") on the computer, kept by the partial unique index
// payer_one_unsettled as well as by these operations. Rows are never
// deleted; the record handed out is always the one decoded from payload_json.
// Each operation but the first holds the AppState lock for its whole body and
// writes with one statement, as its last step.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "database/connection.hpp"
#include "database/payer_attempt.hpp"

namespace pdv {
class AppState;
}

namespace pdv::database {

inline constexpr std::string_view kPayerClaimNotPendingText = "Nova tentativa Payer deve estar pendente";
inline constexpr std::string_view kPayerIdTakenText = "Esta tentativa Payer já pertence a outro pagamento";
inline constexpr std::string_view kPayerUnsettledExistsText =
    "Existe pagamento Payer não conciliado neste computador. Retome a venda original.";
inline constexpr std::string_view kPayerResultInvalidText = "Resultado Payer inválido";
inline constexpr std::string_view kPayerNoOrderText = "Nenhuma ordem Payer em andamento";
inline constexpr std::string_view kPayerResultMismatchText = "Resultado não corresponde à ordem Payer pendente";
inline constexpr std::string_view kPayerSaleMismatchText = "A venda não corresponde ao pagamento Payer aprovado";

// The unsettled attempt, on a connection whose AppState lock the caller holds.
std::expected<std::optional<PayerAttempt>, std::string> load_unsettled_payer_attempt(Connection& connection);

std::expected<std::optional<PayerAttempt>, std::string> read_unsettled_payer_attempt(AppState& state);

// True when the attempt is stored now; false when the same attempt (same id,
// sale, scope, endpoint, amount and payment type) was stored before, in any
// state.
std::expected<bool, std::string> claim_payer_attempt(AppState& state, const PayerAttempt& attempt);

// Records Payer's verdict ("APPROVED", "REJECTED" or "ABORTED") on the
// pending attempt it belongs to.
std::expected<void, std::string> finish_payer_attempt(AppState& state, const PayerAttempt& attempt);

// Marks the approved attempt of this sale and scope as used; nothing to do
// when no attempt is unsettled.
std::expected<void, std::string> complete_payer_attempt(AppState& state, std::string_view sale_id,
                                                        std::string_view scope);

}  // namespace pdv::database
