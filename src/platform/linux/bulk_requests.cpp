#include "platform/linux/bulk_requests.hpp"

#include <libsoup/soup.h>

#include <string>
#include <utility>

#include "platform/linux/scheme_answer.hpp"

namespace pdv::platform::linux_host {
namespace {

// Far above any snapshot, and below what would exhaust the memory of a till.
constexpr std::size_t kMaxUploadBytes = std::size_t{512} << 20;
constexpr gsize kReadPiece = gsize{1} << 20;

// A text as the body of a 200 answer; never kept by WebKit's cache, as each
// is fetched once under a token of its own.
void finish_with_text(WebKitURISchemeRequest* request, std::string text) {
  static const SchemeHeader kHeaders[] = {{"Cache-Control", "no-store"}};
  finish_with_body(request, std::move(text), "text/plain; charset=utf-8", kHeaders);
}

bool method_is(WebKitURISchemeRequest* request, const char* wanted) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  return method != nullptr && g_ascii_strcasecmp(method, wanted) == 0;
}

// One upload request being read, a piece per turn of the main loop: the
// first piece of a text (parked, answered with its token) or a further one
// (added to the text of `token`). Its bytes count against the bound of
// BulkTexts while they arrive.
struct Upload {
  WebKitURISchemeRequest* request;
  GInputStream* body;  // null for an empty piece
  std::shared_ptr<BulkTexts> bulk;
  std::string token;  // empty for a first piece
  std::string text;
  std::size_t reserved = 0;

  ~Upload() {
    bulk->release_arriving(reserved);
    if (body != nullptr) g_object_unref(body);
    g_object_unref(request);
  }
};

void finish_upload(Upload* upload) {
  const std::size_t reserved = std::exchange(upload->reserved, 0);
  if (!upload->token.empty()) {
    if (upload->bulk->append(upload->token, upload->text, kMaxUploadBytes, reserved)) {
      finish_with_text(upload->request, std::move(upload->token));
    } else {
      finish_with_error(upload->request, "no such upload, or the upload is too large");
    }
  } else if (auto token = upload->bulk->park(std::move(upload->text), BulkKind::upload, reserved)) {
    finish_with_text(upload->request, std::move(*token));
  } else {
    finish_with_error(upload->request, token.error().c_str());
  }
  delete upload;
}

// One piece read on the main loop's own thread. The body is WebKit's own
// stream over the request's form data, and WebKit's objects belong to its
// main thread: GLib's asynchronous read of a stream that has no read of its
// own runs the stream's read on a thread of GLib's pool, and may let the
// stream go there too. The bytes are already in memory, so a piece is a
// copy, and a turn of the loop between pieces keeps the window drawing.
gboolean read_piece(gpointer data) {
  auto* upload = static_cast<Upload*>(data);
  GError* error = nullptr;
  GBytes* piece = g_input_stream_read_bytes(upload->body, kReadPiece, nullptr, &error);
  if (piece == nullptr) {
    finish_with_error(upload->request, error != nullptr ? error->message : "the upload could not be read");
    if (error != nullptr) g_error_free(error);
    delete upload;
    return G_SOURCE_REMOVE;
  }
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(piece, &size));
  if (size == 0) {
    g_bytes_unref(piece);
    finish_upload(upload);
    return G_SOURCE_REMOVE;
  }
  const char* refusal = nullptr;
  if (upload->text.size() + size > kMaxUploadBytes) {
    refusal = "the upload is too large";
  } else if (!upload->bulk->reserve_arriving(size)) {
    refusal = kBulkTextsFullMessage.data();
  }
  if (refusal != nullptr) {
    g_bytes_unref(piece);
    finish_with_error(upload->request, refusal);
    delete upload;
    return G_SOURCE_REMOVE;
  }
  upload->reserved += size;
  upload->text.append(bytes, size);
  g_bytes_unref(piece);
  return G_SOURCE_CONTINUE;
}

void read_pieces(Upload* upload) { g_idle_add_full(G_PRIORITY_DEFAULT, read_piece, upload, nullptr); }

// Only a request that names its body as bytes has it read (kBulkPieceHeader).
bool names_its_body_as_bytes(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* mark = headers != nullptr ? soup_message_headers_get_one(headers, std::string(kBulkPieceHeader).c_str())
                                        : nullptr;
  return mark != nullptr && std::string_view(mark) == kBulkPieceValue;
}

}  // namespace

bool answer_bulk_request(WebKitURISchemeRequest* request, std::string_view path, const std::shared_ptr<BulkTexts>& bulk) {
  if (path.starts_with(kBulkAnswerPath)) {
    std::optional<std::string> text;
    if (method_is(request, "GET")) text = bulk->take(path.substr(kBulkAnswerPath.size()), BulkKind::answer);
    if (text) {
      finish_with_text(request, std::move(*text));
    } else {
      finish_with_error(request, "no such answer");
    }
    return true;
  }
  std::string token;
  if (path.starts_with(kBulkUploadPath) && path.size() > kBulkUploadPath.size() + 1 &&
      path[kBulkUploadPath.size()] == '/') {
    token = std::string(path.substr(kBulkUploadPath.size() + 1));
  } else if (path != kBulkUploadPath) {
    return false;
  }
  if (!method_is(request, "POST") || !names_its_body_as_bytes(request)) {
    finish_with_error(request, "no upload");
    return true;
  }
  auto* upload = new Upload{.request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                            .body = webkit_uri_scheme_request_get_http_body(request),
                            .bulk = bulk,
                            .token = std::move(token),
                            .text = {}};
  // WebKit gives no stream for an empty body: an empty piece.
  if (upload->body == nullptr) {
    finish_upload(upload);
  } else {
    read_pieces(upload);
  }
  return true;
}

}  // namespace pdv::platform::linux_host
