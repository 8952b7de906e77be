#pragma once
// One Payer card-payment attempt and its proof of approval: the record, its
// JSON forms (strict readers that refuse unknown keys, the compact writer)
// and the validation every attempt passes before the ledger looks at it.
// Pure functions: no state, no lock, no database.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "text/json_record_reader.hpp"

namespace pdv::database {

struct PayerAuthorization {
  std::string transaction_id;
  std::string authorization_code;
  std::optional<std::string> acquirer_document;
  std::optional<std::string> card_brand;
  bool operator==(const PayerAuthorization&) const = default;
};

// Fields in declaration order, which is also the array form's and the
// written JSON's order.
struct PayerAttempt {
  std::string id;
  std::string sale_id;
  std::string scope;
  std::string endpoint;  // exactly as received, never normalised
  double amount = 0;
  std::string payment_type;  // "DEBIT" or "CREDIT" once validated
  std::string status;        // "PENDING", "APPROVED", "REJECTED", "ABORTED" or "COMPLETED"
  std::optional<PayerAuthorization> authorization;
  bool operator==(const PayerAttempt&) const = default;
};

inline constexpr std::string_view kPayerAttemptInvalidText = "Tentativa Payer inválida";
inline constexpr std::string_view kPayerAuthorizationMissingText = "Autorização Payer ausente";
inline constexpr std::string_view kPayerAuthorizationIncompleteText = "Autorização Payer incompleta";

const text::RecordReader<PayerAuthorization>& payer_authorization_reader();
const text::RecordReader<PayerAttempt>& payer_attempt_reader();

// A parsed value (the argument "attempt" of payer_claim and payer_finish).
std::expected<PayerAttempt, std::string> payer_attempt_from_value(const nlohmann::json& value);
// The whole of a text (the ledger's stored payload), messages with position.
std::expected<PayerAttempt, std::string> payer_attempt_from_json(std::string_view text);

std::string payer_attempt_to_json(const PayerAttempt& attempt);

std::expected<void, std::string> validate_payer_attempt(const PayerAttempt& attempt);

}  // namespace pdv::database
