#pragma once
// Long texts on their way across the bridge. A script message carries a
// string by converting it whole on the window's main thread (to UTF-8 one
// way, from it the other), which for the offline snapshot takes longer than
// the window may stop drawing; the private scheme instead streams bytes as
// they are. So a long text is parked here under a one-use token and crosses
// as ordinary requests of the page: its answer (GET kBulkAnswerPath +
// token), or its upload in pieces (POST kBulkUploadPath with the first,
// answered with the token; POST kBulkUploadPath + "/" + token with each
// further one), which the call's message then names by the token. Pieces
// keep each request short, so the page's other calls, which share the way
// between the page and the window, are not held behind one large body.
//
// Tokens are 128 random bits, each of one kind: an answer's token is good
// only to fetch that answer, an upload's only to add to it and to name it in
// a call. Each is taken once.
//
// What may wait is bounded, and nothing inside the bound is pushed out: at
// most kMaxParked texts and kMaxParkedBytes bytes, counting the bytes of
// uploads still arriving. A text that would pass the bound is refused (its
// caller is told), never one already parked. A text not taken within
// kUnfetchedLifetime (a page reloaded before it fetched its answer, an upload
// never named) is let go, so memory is not held for long by a page that never
// comes back for it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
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

// Every upload request names its body as bytes with this header and value.
// WebKit resolves a body that holds a Blob (a Blob, or a FormData with one)
// in the program's own process, which has no registry of the page's Blobs,
// and fails there past any check of ours; our uploads send bytes, so a
// request without this mark is refused before its body is looked at.
inline constexpr std::string_view kBulkPieceHeader = "X-Bridge-Piece";
inline constexpr std::string_view kBulkPieceValue = "bytes";

// What the host answers when a long text cannot be parked within the bound.
inline constexpr std::string_view kBulkTextsFullMessage = "the host holds too many long texts of the bridge";

enum class BulkKind { answer, upload };

class BulkTexts {
 public:
  // Far more than the page's calls wait on at once (a handful), and room for
  // two uploads of the largest size the scheme takes (bulk_requests.cpp).
  static constexpr std::size_t kMaxParked = 64;
  static constexpr std::size_t kMaxParkedBytes = std::size_t{1} << 30;
  // A caller fetches its answer at once; a worker's upload is named by its
  // call soon after. Two minutes covers a busy machine many times over.
  static constexpr std::chrono::milliseconds kUnfetchedLifetime{120'000};

  // Milliseconds of a clock that only moves forward.
  using Now = std::function<std::int64_t()>;

  explicit BulkTexts(RandomSource& random, Now now = steady_milliseconds) : random_(random), now_(std::move(now)) {}

  // Parks the text and gives its token, or kBulkTextsFullMessage when it
  // would pass the bound. `arrived` bytes of it were reserved already (an
  // upload's, by reserve_arriving): that reservation is given back either way.
  std::expected<std::string, std::string> park(std::string text, BulkKind kind, std::size_t arrived = 0);
  // Adds bytes to the end of the upload parked under the token; false for a
  // token that names no upload, or when the text would grow past `limit`
  // bytes. As in park, `arrived` reserved bytes are given back either way.
  bool append(std::string_view token, std::string_view bytes, std::size_t limit, std::size_t arrived = 0);
  // The text of that kind parked under the token, once; no value for any
  // other token, or a token of the other kind.
  std::optional<std::string> take(std::string_view token, BulkKind kind);

  // Bytes of an upload still being read count against the bound while they
  // arrive: false (nothing reserved) when they would pass it.
  bool reserve_arriving(std::size_t bytes);
  void release_arriving(std::size_t bytes);

  // Lets go of texts parked longer than kUnfetchedLifetime (also done on
  // every park, append and take).
  void expire();

  std::size_t parked_count();
  std::size_t held_bytes();  // parked and arriving

  static std::int64_t steady_milliseconds();

 private:
  struct Parked {
    std::string token;
    BulkKind kind;
    std::string text;
    std::int64_t since;
  };
  std::deque<Parked>::iterator find(std::string_view token, BulkKind kind);
  void expire_locked();
  RandomSource& random_;
  Now now_;
  std::mutex mutex_;
  std::deque<Parked> parked_;
  std::size_t parked_bytes_ = 0;
  std::size_t arriving_bytes_ = 0;
};

}  // namespace pdv::platform
