/*
 * Keeps long texts in a queue under random tokens until they are taken or grow too old. One mutex
 * guards the queue and two byte counts: parked_bytes_ for stored texts, arriving_bytes_ for
 * reservations. An upload reserves bytes first, then park or append swaps that reservation for
 * stored bytes. Stale entries are dropped before room is checked, so they never cause a refusal.
 */
#include "platform/bulk_texts.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include <openssl/crypto.h>

#include "text/hex.hpp"

namespace pdv::platform {

std::int64_t BulkTexts::steady_milliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::expected<std::string, std::string> BulkTexts::park(std::string text, BulkKind kind, std::size_t arrived) {
  std::array<std::uint8_t, 16> bits{};
  if (auto filled = random_.fill(bits); !filled) {
    // release_arriving locks the mutex itself, so this runs before park takes the lock; the mutex
    // is not recursive.
    release_arriving(arrived);
    return std::unexpected(filled.error());
  }
  std::string token = text::to_hex(bits);
  std::lock_guard held(mutex_);
  expire_locked();
  // The reservation goes first, or the same bytes would count twice below. The minimum keeps the
  // unsigned count from wrapping below zero.
  arriving_bytes_ -= std::min(arrived, arriving_bytes_);
  if (parked_.size() >= kMaxParked || parked_bytes_ + arriving_bytes_ + text.size() > kMaxParkedBytes) {
    return std::unexpected(std::string(kBulkTextsFullMessage));
  }
  parked_bytes_ += text.size();
  parked_.push_back(Parked{.token = token, .kind = kind, .text = std::move(text), .since = now_()});
  return token;
}

// The caller must hold the mutex. A token of the other kind gives end(), just like an unknown one.
std::deque<BulkTexts::Parked>::iterator BulkTexts::find(std::string_view token, BulkKind kind) {
  for (auto it = parked_.begin(); it != parked_.end(); ++it) {
    // Compared in constant time: a token is a capability.
    if (it->token.size() == token.size() && CRYPTO_memcmp(it->token.data(), token.data(), token.size()) == 0) {
      return it->kind == kind ? it : parked_.end();
    }
  }
  return parked_.end();
}

bool BulkTexts::append(std::string_view token, std::string_view bytes, std::size_t limit, std::size_t arrived) {
  std::lock_guard held(mutex_);
  expire_locked();
  arriving_bytes_ -= std::min(arrived, arriving_bytes_);
  auto it = find(token, BulkKind::upload);
  // A refused piece leaves the text gathered so far parked under its token.
  if (it == parked_.end() || it->text.size() + bytes.size() > limit ||
      parked_bytes_ + arriving_bytes_ + bytes.size() > kMaxParkedBytes) {
    return false;
  }
  it->text.append(bytes);
  // Each added piece restarts the lifetime of the whole upload.
  it->since = now_();
  parked_bytes_ += bytes.size();
  return true;
}

std::optional<std::string> BulkTexts::take(std::string_view token, BulkKind kind) {
  std::lock_guard held(mutex_);
  expire_locked();
  auto it = find(token, kind);
  if (it == parked_.end()) return std::nullopt;
  std::string text = std::move(it->text);
  // The size is read from the moved-to string, since the parked one is unspecified after the move.
  parked_bytes_ -= text.size();
  parked_.erase(it);
  return text;
}

bool BulkTexts::reserve_arriving(std::size_t bytes) {
  std::lock_guard held(mutex_);
  expire_locked();
  if (parked_bytes_ + arriving_bytes_ + bytes > kMaxParkedBytes) return false;
  arriving_bytes_ += bytes;
  return true;
}

void BulkTexts::release_arriving(std::size_t bytes) {
  std::lock_guard held(mutex_);
  arriving_bytes_ -= std::min(bytes, arriving_bytes_);
}

void BulkTexts::expire() {
  std::lock_guard held(mutex_);
  expire_locked();
}

void BulkTexts::expire_locked() {
  const std::int64_t now = now_();
  std::erase_if(parked_, [&](const Parked& parked) {
    // An entry aged 119,999 ms stays; at 120,000 ms it goes.
    if (now - parked.since < kUnfetchedLifetime.count()) return false;
    parked_bytes_ -= parked.text.size();
    return true;
  });
}

std::size_t BulkTexts::parked_count() {
  std::lock_guard held(mutex_);
  return parked_.size();
}

std::size_t BulkTexts::held_bytes() {
  std::lock_guard held(mutex_);
  return parked_bytes_ + arriving_bytes_;
}

}  // namespace pdv::platform
