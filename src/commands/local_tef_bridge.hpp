#pragma once
// The guarded bridge to the card-payment services on this computer: the
// page's request passes the allow-list and the loopback guard, becomes one
// exchange with a clamped time limit, is carried out by the platform's runner,
// and its outcome becomes a response or one of the bridge's messages.
// Shares nothing between calls and takes no lock; blocks until the exchange
// has ended, so it belongs on a thread that may block.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_tef_exchange.hpp"
#include "platform/local_tef_response.hpp"
#include "platform/hidden_process.hpp"

namespace pdv::commands {

inline constexpr std::string_view kTefStartFailedPrefix = "Não foi possível iniciar o conector TEF: ";
inline constexpr std::string_view kTefNoInputText = "Canal de comunicação com o TEF indisponível";
inline constexpr std::string_view kTefWriteFailedPrefix = "Não foi possível consultar o conector TEF: ";
inline constexpr std::string_view kTefWaitFailedPrefix = "Falha ao aguardar o conector TEF: ";
inline constexpr std::string_view kTefTimedOutText = "O integrador TEF demorou demais para responder";
inline constexpr std::string_view kTefNoServiceText = "Nenhum integrador TEF compatível respondeu nesse endereço";
inline constexpr std::string_view kTefInvalidAnswerText = "O integrador TEF retornou uma resposta inválida";

inline constexpr std::uint64_t kMinTefTimeoutSeconds = 3;
inline constexpr std::uint64_t kMaxTefTimeoutSeconds = 180;

struct LocalTefRequest {
  std::string endpoint;
  std::string path;
  std::string method;
  std::optional<std::string> token;
  std::optional<std::string> payload;  // the command's payloadJson
  std::uint64_t timeout_seconds = 0;
};

std::uint64_t clamp_tef_timeout(std::uint64_t seconds);

// The checks, in order (allow-list before endpoint), and the exchange they
// admit.
std::expected<platform::LocalTefExchange, std::string> prepare_local_tef_exchange(const LocalTefRequest& request);

// What the runner's outcome means for the page.
std::expected<platform::LocalTefHttpResponse, std::string> read_local_tef_outcome(
    const std::expected<platform::HiddenProcessResult, platform::HiddenProcessError>& outcome);

std::expected<platform::LocalTefHttpResponse, std::string> perform_local_tef_request(const LocalTefRequest& request,
                                                                           platform::LocalTefExchangeRunner& runner);
std::expected<platform::LocalTefHttpResponse, std::string> perform_local_tef_request(const LocalTefRequest& request);

}  // namespace pdv::commands
