#pragma once
// Which requests may reach a local card-payment service: a fixed list of
// (method, path) pairs, compared byte for byte, and for the payment order of
// the Payer application a payload that is exactly a card-payment order.

#include <optional>
#include <string>
#include <string_view>

namespace pdv::commands {

inline constexpr std::string_view kOperationNotAllowedText = "Operação TEF local não permitida";

// Unicode white space trimmed at both ends, then ASCII letters upper-cased.
std::string normalize_local_tef_method(std::string_view method);

// `method` already normalised; `payload` absent when the page sent none.
bool is_allowed_local_tef_request(std::string_view method, std::string_view path,
                                  const std::optional<std::string>& payload);

// The identifier in "/transactions/{id}/cancel".
bool is_allowed_transaction_id(std::string_view id);

// The payload of POST "/Client/request".
bool is_valid_payer_order(std::string_view payload);

}  // namespace pdv::commands
