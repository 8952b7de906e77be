/*
 * Carries out one HTTP exchange through libcurl and reports it in the form of a finished process.
 * run checks the token, builds the address, headers and host pin, sets the options, performs the
 * transfer and wraps status and body as JSON. An HTTP error status such as 500 is still an answer
 * with exit code 0; only an exchange that could not be completed goes through failed. libcurl
 * keeps pointers to the header list, pin list, error buffer and body, so these must outlive
 * curl_easy_perform.
 */
#include "platform/linux/curl_local_tef_exchange.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/local_tef_response.hpp"
#include "text/hex.hpp"
#include "text/utf8_path.hpp"

namespace pdv::platform {
namespace {

HiddenProcessResult failed(std::string error_text) {
  HiddenProcessResult result;
  result.exit_code = 1;
  result.standard_error = std::move(error_text) + "\n";
  return result;
}

// libcurl calls this once for each piece of the body that arrives; returning any other number than
// it offered would abort the transfer.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// "localhost:{port}:127.0.0.1,::1" for an address on localhost, so no name
// service is ever asked; empty for the numeric loopback forms.
std::string localhost_pin(std::string_view address) {
  constexpr std::string_view kPrefix = "http://localhost";
  if (!address.starts_with(kPrefix)) return {};
  std::string_view rest = address.substr(kPrefix.size());
  std::string port = "80";
  if (rest.starts_with(":")) {
    rest.remove_prefix(1);
    port.clear();
    while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
      port += rest.front();
      rest.remove_prefix(1);
    }
  }
  if (!rest.empty() && rest.front() != '/') return {};
  return "localhost:" + port + ":127.0.0.1,::1";
}

bool has_control_character(std::string_view text) {
  // The cast keeps UTF-8 bytes from 0x80 up from counting as negative, and so as control
  // characters, where char is signed.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

// Works byte by byte, so each byte of a non-ASCII character gets its own escape. A space becomes
// "%20", while '/' and '?' pass unchanged and keep their meaning in the address.
std::string escape_request_path(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    bool escape = c <= 0x20 || c >= 0x7F;
    switch (c) {
      case '"': case '<': case '>': case '^': case '`': case '{': case '|': case '}':
        escape = true;
        break;
      // A '%' without two hex digits behind it is escaped itself: "50%" becomes "50%25", while
      // "%2F" stays as it is.
      case '%':
        // A '%' that already starts an escape is left for the service to decode.
        escape = !(i + 2 < path.size() && text::hex_digit_value(path[i + 1]) >= 0 &&
                   text::hex_digit_value(path[i + 2]) >= 0);
        break;
      default:
        break;
    }
    if (escape) {
      text::append_percent_escape(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::expected<HiddenProcessResult, HiddenProcessError> CurlLocalTefExchangeRunner::run(
    const LocalTefExchange& exchange) {
  static std::once_flag initialised;
  // The global set-up has to be complete before a handle is made; call_once lets simultaneous
  // first callers wait for it.
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  // A header value cannot hold a line break; the .NET client refuses such a
  // token as well.
  if (has_control_character(exchange.token)) return failed("The format of the authorization header value is invalid.");

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return failed("The HTTP client could not be created.");
  CURL* handle = curl.get();

  const std::string url = exchange.address + escape_request_path(exchange.path);
  std::string body;
  char error_buffer[CURL_ERROR_SIZE] = {};

  // curl_slist_append copies its text, so the temporary strings may vanish after each call. It
  // returns the head of the list, which is handed to its owner once complete.
  curl_slist* raw_headers = nullptr;
  raw_headers = curl_slist_append(raw_headers, "Accept: application/json");
  if (!exchange.token.empty())
    raw_headers = curl_slist_append(raw_headers, ("Authorization: Bearer " + exchange.token).c_str());
  const bool post = exchange.method == "POST";
  if (post) {
    raw_headers = curl_slist_append(raw_headers, "Content-Type: application/json; charset=utf-8");
    // A header name without a value removes the header: libcurl would otherwise announce larger
    // bodies with "Expect: 100-continue" and wait for the service's consent.
    raw_headers = curl_slist_append(raw_headers, "Expect:");
  }
  std::unique_ptr<curl_slist, HeaderListDeleter> headers(raw_headers);

  curl_slist* raw_resolve = nullptr;
  if (const std::string pin = localhost_pin(exchange.address); !pin.empty())
    raw_resolve = curl_slist_append(raw_resolve, pin.c_str());
  std::unique_ptr<curl_slist, HeaderListDeleter> resolve(raw_resolve);

  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
  // Keeps libcurl from folding "/../" and "/./" out of the path before sending.
  curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_PROXY, "");  // none, whatever the environment says
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  // Timeouts must not rely on signals, which would reach the whole process when other threads are
  // running.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Counts from the start of the call, connecting included; 30 seconds become 30000. A zero would
  // switch the limit off.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(exchange.timeout_seconds * 1000));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  if (resolve) curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve.get());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  if (post) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // The size has to be set before the payload, because COPYPOSTFIELDS copies that many bytes at
    // once; without it the copy would end at the first zero byte.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.payload.size()));
    curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, exchange.payload.c_str());
  } else {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) {
    // The buffer holds the more detailed text but may stay empty, and then the general text for
    // the code serves.
    std::string text = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
    if (code == CURLE_OPERATION_TIMEDOUT) text = "The operation has timed out. " + text;
    return failed(std::move(text));
  }
  // curl_easy_getinfo writes a long here, so the variable must be one; it is narrowed only
  // afterwards.
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);

  HiddenProcessResult result;
  result.exit_code = 0;
  result.standard_output =
      local_tef_http_response_to_json({static_cast<std::uint16_t>(status), text::utf8_lossy(body)}) + "\n";
  return result;
}

LocalTefExchangeRunner& system_local_tef_exchange_runner() {
  static CurlLocalTefExchangeRunner runner;
  return runner;
}

}  // namespace pdv::platform
