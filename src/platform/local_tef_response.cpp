/*
 * Turns a card-service answer from JSON text into the status-and-body struct and back. Reading
 * goes through one shared table of fields, writing through a fresh writer on each call.
 */
#include "platform/local_tef_response.hpp"

#include "text/json_record_reader.hpp"
#include "text/json_record_writer.hpp"

namespace pdv::platform {
namespace {

// The table is built on the first call, once even when threads race for it, and later parses share
// it.
const text::RecordReader<LocalTefHttpResponse>& response_reader() {
  static const text::RecordReader<LocalTefHttpResponse> reader("LocalTefHttpResponse", text::UnknownFields::skip,
                                                               {
                                                                   text::field("status", &LocalTefHttpResponse::status),
                                                                   text::field("body", &LocalTefHttpResponse::body),
                                                               });
  return reader;
}

}  // namespace

std::expected<LocalTefHttpResponse, std::string> local_tef_http_response_from_json(std::string_view text) {
  return response_reader().from_text(text);
}

std::string local_tef_http_response_to_json(const LocalTefHttpResponse& response) {
  text::JsonWriter out;
  out.begin_object();
  // The keys match the names in the reader's table, so the two must change together.
  out.member("status", response.status);
  out.member("body", response.body);
  out.end_object();
  return out.take();
}

}  // namespace pdv::platform
