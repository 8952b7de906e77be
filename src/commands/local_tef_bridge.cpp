/*
 * Turns a page's request into an exchange the runner can carry out, and the runner's outcome into
 * a response or a message for the page. Preparation normalises the method, applies the allow-list,
 * validates the endpoint and builds the script last, from the finished fields. Reading the outcome
 * goes from the outside in: whether the process ran, whether it ended in time, its exit code, then
 * its output.
 */
#include "commands/local_tef_bridge.hpp"

#include <algorithm>

#include "commands/local_tef_allow_list.hpp"
#include "commands/local_tef_script.hpp"
#include "net/local_tef_endpoint.hpp"
#include "text/error_flow.hpp"
#include "text/utf8_path.hpp"

namespace pdv::commands {

std::uint64_t clamp_tef_timeout(std::uint64_t seconds) {
  // 0 becomes 3, 60 stays 60 and 600 becomes 180.
  return std::clamp(seconds, kMinTefTimeoutSeconds, kMaxTefTimeoutSeconds);
}

std::expected<platform::LocalTefExchange, std::string> prepare_local_tef_exchange(const LocalTefRequest& request) {
  platform::LocalTefExchange exchange;
  // The normalised method is both what the allow-list checks and what the script contains, so the
  // script can only hold GET or POST.
  exchange.method = normalize_local_tef_method(request.method);
  if (!is_allowed_local_tef_request(exchange.method, request.path, request.payload))
    return std::unexpected(std::string(kOperationNotAllowedText));
  PDV_TAKE(address, net::validate_local_tef_endpoint(request.endpoint));
  exchange.address = std::move(*address);
  while (!exchange.address.empty() && exchange.address.back() == '/') exchange.address.pop_back();
  exchange.path = request.path;
  // An absent token and an empty one become the same here: the script then sends no Authorization
  // header.
  exchange.token = request.token.value_or("");
  exchange.payload = request.payload.value_or("");
  exchange.timeout_seconds = clamp_tef_timeout(request.timeout_seconds);
  // The script copies the fields as they stand now, so a later change to the exchange would not
  // reach it.
  exchange.script = build_local_tef_script(exchange);
  return exchange;
}

std::expected<platform::LocalTefHttpResponse, std::string> read_local_tef_outcome(
    const std::expected<platform::HiddenProcessResult, platform::HiddenProcessError>& outcome) {
  if (!outcome) {
    const auto& error = outcome.error();
    switch (error.stage) {
      case platform::HiddenProcessStage::start:
        return std::unexpected(std::string(kTefStartFailedPrefix) + error.text);
      case platform::HiddenProcessStage::input_channel:
        return std::unexpected(std::string(kTefNoInputText));
      case platform::HiddenProcessStage::write_input:
        return std::unexpected(std::string(kTefWriteFailedPrefix) + error.text);
      case platform::HiddenProcessStage::wait:
        return std::unexpected(std::string(kTefWaitFailedPrefix) + error.text);
    }
  }
  // A child past the host's own limit was stopped waiting for the service.
  if (outcome->timed_out) return std::unexpected(std::string(kTefTimedOutText));
  // Standard error is lower-cased so that "Timed out" also matches. That text marks the request's
  // own time limit, as opposed to the host's above; other failures count as no service answering.
  if (outcome->exit_code != 0) {
    std::string error_text = text::utf8_lossy(outcome->standard_error);
    for (char& c : error_text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (error_text.find("timed out") != std::string::npos) return std::unexpected(std::string(kTefTimedOutText));
    return std::unexpected(std::string(kTefNoServiceText));
  }
  // An HTTP error status is not a failure here: a 404 reaches the page as a response with its
  // status and body.
  auto response = platform::local_tef_http_response_from_json(text::utf8_lossy(outcome->standard_output));
  if (!response) return std::unexpected(std::string(kTefInvalidAnswerText));
  return std::move(*response);
}

std::expected<platform::LocalTefHttpResponse, std::string> perform_local_tef_request(const LocalTefRequest& request,
                                                                           platform::LocalTefExchangeRunner& runner) {
  PDV_TAKE(exchange, prepare_local_tef_exchange(request));
  return read_local_tef_outcome(runner.run(*exchange));
}

std::expected<platform::LocalTefHttpResponse, std::string> perform_local_tef_request(const LocalTefRequest& request) {
  return perform_local_tef_request(request, platform::system_local_tef_exchange_runner());
}

}  // namespace pdv::commands
