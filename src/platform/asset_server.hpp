#pragma once
// How the host answers a request of its window under the private origin:
// the request path becomes a key of the embedded page, unknown paths fall back
// to the page itself, the stored bytes are decompressed, and HTML pages get
// the content security policy completed with the build's sources.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/embedded_page.hpp"

namespace pdv::platform {

struct AssetResponse {
  std::string key;         // the key that answered
  std::string media_type;  // from the key's extension
  std::string body;        // the file's bytes
  std::vector<std::pair<std::string, std::string>> headers;
};

// The request path as a key: one trailing "/" dropped, percent-decoded, empty
// meaning the entry page, with exactly one leading "/".
std::string asset_key_for_path(std::string_view path, std::string_view entry);

// First hit of: the key, key + ".html", key + "/index.html", "/index.html".
const EmbeddedAsset* find_asset(const EmbeddedPage& page, std::string_view key);

// The policy with each source added to its directive ("script-src" or
// "style-src"): a directive that receives a source is created when missing and
// given "'self'" when it lacks it. Directives keep their order.
std::string complete_policy(std::string_view policy, const std::vector<PolicySource>& sources);

std::string media_type_for_key(std::string_view key);

std::expected<std::string, std::string> decompress_brotli(std::span<const unsigned char> stored,
                                                          std::size_t expected_size);

// The whole answer to one request: body, media type, "Access-Control-Allow-Origin"
// naming `origin`, and for HTML the completed "Content-Security-Policy"; a
// worker script (assets/{name}Worker-{hash}.js) carries the entry page's.
std::expected<AssetResponse, std::string> serve_asset(const EmbeddedPage& page, std::string_view policy,
                                                      std::string_view origin, std::string_view path);

}  // namespace pdv::platform
