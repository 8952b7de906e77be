#include "platform/bulk_texts.hpp"

#include <array>
#include <cstdint>

#include <openssl/crypto.h>

namespace pdv::platform {

std::expected<std::string, std::string> BulkTexts::park(std::string text) {
  std::array<std::uint8_t, 16> bits{};
  if (auto filled = random_.fill(bits); !filled) return std::unexpected(filled.error());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(bits.size() * 2);
  for (std::uint8_t byte : bits) {
    token += kHex[byte >> 4];
    token += kHex[byte & 0x0f];
  }
  std::lock_guard held(mutex_);
  if (parked_.size() >= kMaxParked) parked_.pop_front();
  parked_.push_back(Parked{.token = token, .text = std::move(text)});
  return token;
}

std::deque<BulkTexts::Parked>::iterator BulkTexts::find(std::string_view token) {
  for (auto it = parked_.begin(); it != parked_.end(); ++it) {
    // Compared in constant time: a token is a capability.
    if (it->token.size() == token.size() && CRYPTO_memcmp(it->token.data(), token.data(), token.size()) == 0) return it;
  }
  return parked_.end();
}

bool BulkTexts::append(std::string_view token, std::string_view bytes, std::size_t limit) {
  std::lock_guard held(mutex_);
  auto it = find(token);
  if (it == parked_.end() || it->text.size() + bytes.size() > limit) return false;
  it->text.append(bytes);
  return true;
}

std::optional<std::string> BulkTexts::take(std::string_view token) {
  std::lock_guard held(mutex_);
  auto it = find(token);
  if (it == parked_.end()) return std::nullopt;
  std::string text = std::move(it->text);
  parked_.erase(it);
  return text;
}

}  // namespace pdv::platform
