/*
 * Finishes a scheme request either with a response built from a body and header fields, or with a
 * GError made from a message. On the success path the body passes through bytes, stream and
 * response, each holding the one before it, so no step copies the text.
 */
#include "platform/linux/scheme_answer.hpp"

#include <libsoup/soup.h>

#include "platform/linux/gobject_ref.hpp"

namespace pdv::platform::linux_host {

std::vector<SchemeHeader> answer_headers(std::span<const SchemeHeader> named, std::size_t body_bytes) {
  std::vector<SchemeHeader> fields;
  fields.reserve(named.size() + 1);
  for (const auto& field : named) {
    // Header names ignore case, so a caller's "content-length: 5" on a 12-byte body is dropped too
    // and the answer carries just "Content-Length: 12".
    if (g_ascii_strcasecmp(field.first.c_str(), "Content-Length") != 0) fields.push_back(field);
  }
  fields.emplace_back("Content-Length", std::to_string(body_bytes));
  return fields;
}

void finish_with_body(WebKitURISchemeRequest* request, std::string body, const char* media_type,
                      std::span<const SchemeHeader> headers) {
  // Must come before the move below, after which `body` no longer tells its size.
  const std::vector<SchemeHeader> answer_fields = answer_headers(headers, body.size());
  // The string lives on the heap because the stream may still be read after this function returns;
  // the free function deletes it once the last reference to the bytes is gone.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer held) { delete static_cast<std::string*>(held); }, owned);
  const auto length = static_cast<gssize>(g_bytes_get_size(bytes));
  auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  // The stream keeps its own reference, so this drops only ours.
  g_bytes_unref(bytes);
  auto response = GObjectRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), media_type);
  SoupMessageHeaders* soup_fields = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer_fields) soup_message_headers_append(soup_fields, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_fields);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_with_error(WebKitURISchemeRequest* request, const char* message, GIOErrorEnum code) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace pdv::platform::linux_host
