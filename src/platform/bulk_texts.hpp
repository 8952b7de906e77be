#pragma once
// Long texts on their way across the bridge. A script message carries a
// string by converting it whole on the window's main thread (to UTF-8 one
// way, from it the other), which for the offline snapshot took longer than
// the window may stop drawing; the private scheme instead streams bytes as
// they are. So a long text is parked here under a one-use token and crosses
// as an ordinary request of the page: its answer (GET kBulkAnswerPath +
// token) or its upload (POST kBulkUploadPath, answered with the token that
// the call's message then names).
//
// Tokens are 128 random bits; each is taken once. Few texts wait at a time:
// past kMaxParked the oldest is dropped, so a page that never fetches its
// answer (it was reloaded meanwhile) leaves nothing behind for long.

#include <cstddef>
#include <deque>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/random.hpp"

namespace pdv::platform {

// Texts at least this long (in UTF-8 bytes, or UTF-16 units in the page)
// cross through the scheme; shorter ones ride inside the script message.
inline constexpr std::size_t kLongTextBytes = 65536;

inline constexpr std::string_view kBulkAnswerPath = "/__bridge/answer/";
inline constexpr std::string_view kBulkUploadPath = "/__bridge/upload";

class BulkTexts {
 public:
  static constexpr std::size_t kMaxParked = 4;

  explicit BulkTexts(RandomSource& random) : random_(random) {}

  // Parks the text and gives its token.
  std::expected<std::string, std::string> park(std::string text);
  // The text parked under the token, once; no value for any other token.
  std::optional<std::string> take(std::string_view token);

 private:
  struct Parked {
    std::string token;
    std::string text;
  };
  RandomSource& random_;
  std::mutex mutex_;
  std::deque<Parked> parked_;
};

}  // namespace pdv::platform
