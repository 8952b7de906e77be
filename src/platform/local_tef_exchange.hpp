#pragma once
// One checked exchange with a local card-payment service, and the seam that
// carries it out. Both platforms build the same exchange; a runner answers as
// the PowerShell child does (exit code, standard output, standard error), so
// reading the outcome is the same code everywhere:
// - on Windows the runner starts powershell.exe hidden and hands it the
//   exchange's script on standard input (the bridge builds it, as the
//   printing bridges build theirs);
// - on this machine it performs the same request with libcurl
//   (platform/linux/curl_local_tef_exchange.cpp) and prints what the script
//   would print.

#include <cstdint>
#include <expected>
#include <string>

#include "platform/hidden_process.hpp"

namespace pdv::platform {

struct LocalTefExchange {
  std::string method;   // allow-listed and normalised: "GET" or "POST"
  std::string address;  // checked by the loopback guard, without trailing "/"
  std::string path;     // allow-listed; the request goes to address + path
  std::string token;    // bearer token; empty sends no Authorization header
  std::string payload;  // body of a POST, sent as it is (empty when none)
  std::uint64_t timeout_seconds = 3;  // clamped to 3..180, covers the whole exchange
  // The PowerShell script that carries out the same request (one line, ended
  // by a line feed); a runner without PowerShell reads the fields above instead.
  std::string script;
};

class LocalTefExchangeRunner {
 public:
  virtual ~LocalTefExchangeRunner() = default;
  virtual std::expected<HiddenProcessResult, HiddenProcessError> run(
      const LocalTefExchange& exchange) = 0;
};

// This platform's runner.
LocalTefExchangeRunner& system_local_tef_exchange_runner();

}  // namespace pdv::platform
