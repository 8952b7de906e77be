#pragma once
// This machine's stand-in for the PowerShell HttpClient script: the same
// exchange carried out with libcurl, answered as the script answers (exit 0
// and {"status":..,"body":..} on standard output, or exit 1 and the error
// text on standard error). No redirect is followed, no proxy is used,
// "localhost" is pinned to the loopback addresses, and the clamped limit
// covers the whole exchange; on expiry the error text says "timed out".

#include "platform/local_tef_exchange.hpp"

namespace pdv::platform {

class CurlLocalTefExchangeRunner final : public LocalTefExchangeRunner {
 public:
  std::expected<HiddenProcessResult, HiddenProcessError> run(const LocalTefExchange& exchange) override;
};

// The path as the .NET URI class sends it: characters a request line cannot
// carry are percent-encoded, escapes already present are kept.
std::string escape_request_path(std::string_view path);

}  // namespace pdv::platform
