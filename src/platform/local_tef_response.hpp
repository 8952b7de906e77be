#pragma once
// The answer of one exchange with a local card-payment service: the HTTP
// status the service gave, whatever it is, and the whole body as text.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace pdv::platform {

struct LocalTefHttpResponse {
  std::uint16_t status = 0;
  std::string body;
  bool operator==(const LocalTefHttpResponse&) const = default;
};

// Read from the child's output: {"status":..,"body":..} in any order, or
// [status, body]; other keys skipped; nothing but white space after it.
// Gives the reader's message on failure (the bridge replaces it with its own).
std::expected<LocalTefHttpResponse, std::string> local_tef_http_response_from_json(std::string_view text);

// Compact JSON for the page: status first, then body.
std::string local_tef_http_response_to_json(const LocalTefHttpResponse& response);

}  // namespace pdv::platform
