#pragma once
// The offline manager-PIN check: an 8-digit PIN tried against the scrypt
// hashes of the discount approvers from the last snapshot, with one persistent
// lockout counter ("discount-pin"): 5 wrong PINs block every check for 900 s.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/clock.hpp"

namespace pdv {
class AppState;
}

namespace pdv::database {

inline constexpr std::int64_t kPinMaxAttempts = 5;
inline constexpr std::int64_t kPinBlockSeconds = 900;

inline constexpr std::string_view kPinFormatText = "Informe o PIN administrativo de 8 dígitos";
inline constexpr std::string_view kPinBlockedText = "PIN bloqueado por 15 minutos após tentativas inválidas";
inline constexpr std::string_view kPinNowBlockedText = "PIN inválido. Autorização bloqueada por 15 minutos";

// The approver whose PIN matched.
struct PinApproval {
  std::string id;
  std::string name;

  bool operator==(const PinApproval&) const = default;
};

// Holds the AppState lock for the whole check, key derivations included.
std::expected<PinApproval, std::string> check_administrative_pin(AppState& state, std::string_view pin,
                                                                 const platform::Clock& clock = platform::system_clock());

std::string pin_approval_to_json(const PinApproval& approval);

// True when `stored_hash` is "scrypt$16384$8$1${salt}${hash}" (salt and hash
// URL-safe base64 without padding, hash 10 to 64 bytes) and the PIN derives
// that hash. Any other form is false. The comparison takes constant time.
bool pin_matches_hash(std::string_view pin, std::string_view stored_hash);

}  // namespace pdv::database
