#pragma once
// Long texts on their way across the bridge. A script message carries a
// string by converting it whole on the window's main thread (to UTF-8 one
// way, from it the other), which for the offline snapshot took longer than
// the window may stop drawing; the private scheme instead streams bytes as
// they are. So a long text is parked here under a one-use token and crosses
// as ordinary requests of the page: its answer (GET kBulkAnswerPath +
// token), or its upload in pieces (POST kBulkUploadPath with the first,
// answered with the token; POST kBulkUploadPath + "/" + token with each
// further one), which the call's message then names by the token. Pieces
// keep each request short, so the page's other calls, which share the way
// between the page and the window, are not held behind one large body.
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
  // Adds bytes to the end of the text parked under the token; false for a
  // token that names none, or when the text would grow past `limit` bytes.
  bool append(std::string_view token, std::string_view bytes, std::size_t limit);
  // The text parked under the token, once; no value for any other token.
  std::optional<std::string> take(std::string_view token);

 private:
  struct Parked {
    std::string token;
    std::string text;
  };
  std::deque<Parked>::iterator find(std::string_view token);
  RandomSource& random_;
  std::mutex mutex_;
  std::deque<Parked> parked_;
};

}  // namespace pdv::platform
