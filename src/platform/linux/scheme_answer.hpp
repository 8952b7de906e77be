#pragma once
// How a request of the private scheme is finished: with a 200 answer (a
// page asset, a parked long text, an upload's token) or with an error. Every
// answer of the scheme goes out through here, so each carries the same
// status line and the headers its caller names, and no other way of
// building one drifts from it.

#include <webkit2/webkit2.h>

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pdv::platform::linux_host {

using SchemeHeader = std::pair<std::string, std::string>;

// The header fields of a 200 answer: `named` as they are given, then
// "Content-Length" with the body's exact length in bytes, so a reader (the
// page's catalogue worker) can size its buffer once. A "Content-Length"
// among `named` is dropped: the body's own length is the only true one.
std::vector<SchemeHeader> answer_headers(std::span<const SchemeHeader> named, std::size_t body_bytes);

// Finishes the request with "200 OK", `body` as its bytes (handed to WebKit
// without a copy), `media_type` as its content type, and the header fields
// of answer_headers.
void finish_with_body(WebKitURISchemeRequest* request, std::string body, const char* media_type,
                      std::span<const SchemeHeader> headers);

// Finishes the request with an error of GLib's I/O domain and the message.
void finish_with_error(WebKitURISchemeRequest* request, const char* message, GIOErrorEnum code = G_IO_ERROR_FAILED);

}  // namespace pdv::platform::linux_host
