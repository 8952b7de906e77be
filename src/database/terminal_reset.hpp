#pragma once
// Resetting a terminal as new: every outbox event, the counters, the stored
// snapshot and the whole configuration go into one archive row, then the
// terminal's binding and everything it did locally are wiped, in one
// transaction. The device identity, the server address and the device
// settings stay, so the computer can be bound again at once.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "database/app_state.hpp"
#include "platform/clock.hpp"

namespace pdv::database {

inline constexpr std::string_view kUnsettledPayerText =
    "Concilie o pagamento Payer pendente antes de redefinir este terminal";
inline constexpr std::string_view kShortReasonText = "Informe um motivo com pelo menos 3 caracteres";
inline constexpr std::string_view kWrongConfirmationPrefix = "Confirmação inválida. Digite ";
inline constexpr std::string_view kArchiveFailurePrefix = "Falha ao preservar as operações locais: ";

struct ResetTerminalResult {
  std::string archive_id;
  std::optional<std::string> previous_terminal_id;
  std::int64_t events_archived = 0;
  std::string reset_at;  // the archive's CURRENT_TIMESTAMP text
};

// Refused while a Payer payment is unsettled, without a reason of at least 3
// characters, or without the confirmation "RESETAR-" and the last 6
// characters of the device id (case and surrounding white space aside).
std::expected<ResetTerminalResult, std::string> archive_and_reset_terminal(AppState& state, std::string_view reason,
                                                                           std::string_view confirmation,
                                                                           const platform::Clock& clock);
std::expected<ResetTerminalResult, std::string> archive_and_reset_terminal(AppState& state, std::string_view reason,
                                                                           std::string_view confirmation);

// archiveId, previousTerminalId (null when absent), eventsArchived, resetAt.
std::string reset_terminal_result_to_json(const ResetTerminalResult& result);

// "RESETAR-" and the last 6 characters of the device id, upper-cased.
std::string expected_reset_confirmation(std::string_view device_id);

}  // namespace pdv::database
