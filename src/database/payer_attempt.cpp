/*
 * Converts card-payment attempts between JSON and PayerAttempt, and checks their content. Reading
 * and validating are separate steps: a reader settles the shape of the record, while
 * validate_payer_attempt judges the values, so a freshly read attempt may still be refused. The
 * attempt reader nests the authorization reader for its optional last field.
 */
#include "database/payer_attempt.hpp"

#include <cmath>

#include "net/local_tef_endpoint.hpp"
#include "text/error_flow.hpp"
#include "text/json_record_writer.hpp"

namespace pdv::database {
namespace {

std::unexpected<std::string> invalid() { return std::unexpected(std::string(kPayerAttemptInvalidText)); }

// Compares against ASCII ranges directly, so the result does not depend on the locale; an
// underscore, a space or an accented letter is refused.
bool is_id_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> allowed) {
  for (auto candidate : allowed)
    if (value == candidate) return true;
  return false;
}

}  // namespace

const text::RecordReader<PayerAuthorization>& payer_authorization_reader() {
  static const text::RecordReader<PayerAuthorization> reader(
      "PayerAuthorization", text::UnknownFields::refuse,
      {
          text::field("transactionId", &PayerAuthorization::transaction_id),
          text::field("authorizationCode", &PayerAuthorization::authorization_code),
          text::field("acquirerDocument", &PayerAuthorization::acquirer_document),
          text::field("cardBrand", &PayerAuthorization::card_brand),
      });
  return reader;
}

const text::RecordReader<PayerAttempt>& payer_attempt_reader() {
  // The authorization reader is a function-local static too, so calling it inside this initialiser
  // builds it first, whatever the start-up order of the source files.
  static const text::RecordReader<PayerAttempt> reader(
      "PayerAttempt", text::UnknownFields::refuse,
      {
          text::field("id", &PayerAttempt::id),
          text::field("saleId", &PayerAttempt::sale_id),
          text::field("scope", &PayerAttempt::scope),
          text::field("endpoint", &PayerAttempt::endpoint),
          text::field("amount", &PayerAttempt::amount),
          text::field("paymentType", &PayerAttempt::payment_type),
          text::field("status", &PayerAttempt::status),
          text::field("authorization", &PayerAttempt::authorization,
                      text::optional_of(payer_authorization_reader().reader()),
                      text::optional_writer(payer_authorization_reader().writer())),
      });
  return reader;
}

std::expected<PayerAttempt, std::string> payer_attempt_from_value(const nlohmann::json& value) {
  return payer_attempt_reader().from_json(value);
}

std::expected<PayerAttempt, std::string> payer_attempt_from_json(std::string_view text) {
  return payer_attempt_reader().from_text(text);
}

std::string payer_attempt_to_json(const PayerAttempt& attempt) { return payer_attempt_reader().to_json(attempt); }

std::expected<void, std::string> validate_payer_attempt(const PayerAttempt& attempt) {
  // Sizes are in bytes: an id of 128 characters passes and one of 129 fails. The scope limit of
  // 512 is reached sooner by text with multi-byte characters.
  if (attempt.id.empty() || attempt.id.size() > 128) return invalid();
  if (attempt.sale_id.empty()) return invalid();
  if (attempt.scope.empty() || attempt.scope.size() > 512) return invalid();
  for (char c : attempt.id)
    if (!is_id_character(c)) return invalid();
  // NaN and infinity fail the first test; 0 and negative amounts fail the second.
  if (!std::isfinite(attempt.amount) || !(attempt.amount > 0)) return invalid();
  if (!is_one_of(attempt.payment_type, {"DEBIT", "CREDIT"})) return invalid();
  if (!is_one_of(attempt.status, {"PENDING", "APPROVED", "REJECTED", "ABORTED", "COMPLETED"})) return invalid();
  // Only whether the address passes counts; the attempt keeps the text as sent.
  PDV_CHECK(net::validate_local_tef_endpoint(attempt.endpoint));
  // Only APPROVED demands proof, and both the transaction id and the authorization code must be
  // non-empty. The document and card brand may be absent, and other statuses pass with or without
  // an authorization.
  if (attempt.status == "APPROVED") {
    if (!attempt.authorization) return std::unexpected(std::string(kPayerAuthorizationMissingText));
    if (attempt.authorization->transaction_id.empty() || attempt.authorization->authorization_code.empty())
      return std::unexpected(std::string(kPayerAuthorizationIncompleteText));
  }
  return {};
}

}  // namespace pdv::database
