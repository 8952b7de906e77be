/*
 * Answers a request path from the page's embedded, Brotli-compressed files. The path becomes a
 * key, the key finds a stored file or falls back to the index page, and the file is unpacked and
 * returned with the media type its key implies. An HTML response also carries the content security
 * policy, its script and style directives extended with the sources recorded for all pages and for
 * that one. Nothing is kept between calls, so a repeated request unpacks its file again.
 */
#include "platform/asset_server.hpp"

#include <brotli/decode.h>

#include <algorithm>

#include "text/hex.hpp"

namespace pdv::platform {
namespace {

// "%41" becomes "A"; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = text::hex_digit_value(text[i + 1]);
      int low = text::hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// A binary search, so page.assets must be sorted by key in byte order; out of order, a stored file
// could be missed. Null when no key is equal.
const EmbeddedAsset* exact(const EmbeddedPage& page, std::string_view key) {
  auto it = std::lower_bound(page.assets.begin(), page.assets.end(), key,
                             [](const EmbeddedAsset& asset, std::string_view k) { return asset.key < k; });
  return it != page.assets.end() && it->key == key ? &*it : nullptr;
}

std::string_view trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view directive_name(std::string_view directive) {
  return directive.substr(0, std::min(directive.find_first_of(" \t"), directive.size()));
}

// Compares whole sources, so "'self'" is not found inside a longer word; the directive's own name
// is skipped first.
bool has_source(std::string_view directive, std::string_view source) {
  std::string_view rest = directive.substr(directive_name(directive).size());
  while (!(rest = trim(rest)).empty()) {
    std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    if (rest.substr(0, end) == source) return true;
    rest.remove_prefix(end);
  }
  return false;
}

}  // namespace

// One trailing slash goes before decoding and leading ones after it, so "/docs/" gives "/docs",
// "//a" gives "/a", and "/" leaves nothing and becomes the entry page's key.
std::string asset_key_for_path(std::string_view path, std::string_view entry) {
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  std::string_view key = decoded;
  while (key.starts_with('/')) key.remove_prefix(1);
  if (key.empty()) key = entry;
  return "/" + std::string(key);
}

// Tries the key itself, then as an HTML file, then as a folder, then the index page: "/orders" can
// be answered by "/orders.html" or "/orders/index.html". Because of that last step, null means
// that the page has no "/index.html" either.
const EmbeddedAsset* find_asset(const EmbeddedPage& page, std::string_view key) {
  std::string wanted(key);
  for (const std::string& candidate : {wanted, wanted + ".html", wanted + "/index.html", std::string("/index.html")}) {
    if (const EmbeddedAsset* asset = exact(page, candidate)) return asset;
  }
  return nullptr;
}

std::string complete_policy(std::string_view policy, const std::vector<PolicySource>& sources) {
  std::vector<std::string> directives;
  std::string_view rest = policy;
  while (!rest.empty()) {
    std::size_t end = std::min(rest.find(';'), rest.size());
    if (std::string_view directive = trim(rest.substr(0, end)); !directive.empty()) directives.emplace_back(directive);
    // The last directive may have no ";", and end + 1 would then pass the end of the text.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  for (auto [kind, name] : {std::pair{PolicySourceKind::script, std::string_view("script-src")},
                            std::pair{PolicySourceKind::style, std::string_view("style-src")}}) {
    std::vector<std::string_view> wanted;
    for (const PolicySource& source : sources) {
      if (source.kind == kind) wanted.push_back(source.text);
    }
    if (wanted.empty()) continue;
    // The first directive of that name is the one extended, as browsers ignore later repeats.
    auto it = std::find_if(directives.begin(), directives.end(),
                           [&](const std::string& d) { return directive_name(d) == name; });
    // With no such directive, one is added, and it then replaces default-src for that kind.
    // "default-src 'none'" with one script source X becomes "default-src 'none'; script-src 'self'
    // X".
    if (it == directives.end()) it = directives.insert(directives.end(), std::string(name));
    if (!has_source(*it, "'self'")) *it += " 'self'";
    for (std::string_view source : wanted) *it += " " + std::string(source);
  }
  std::string out;
  for (const std::string& directive : directives) {
    if (!out.empty()) out += "; ";
    out += directive;
  }
  return out;
}

bool is_worker_script(std::string_view key) {
  constexpr std::string_view kFolder = "/assets/";
  if (!key.starts_with(kFolder) || !key.ends_with(".js")) return false;
  const std::string_view name = key.substr(kFolder.size(), key.size() - kFolder.size() - 3);
  const auto cut = name.find("Worker-");
  // For "/assets/printWorker-B1x_.js" the name is "printWorker-B1x_" and cut is 5: letters must
  // come before "Worker-" and at least one hash character after it. Neither class accepts "/", so
  // a file in a subfolder does not match.
  if (cut == std::string_view::npos || cut == 0 || cut + 7 == name.size()) return false;
  auto letters = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto hash = [&](char c) { return letters(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; };
  return std::all_of(name.begin(), name.begin() + cut, letters) &&
         std::all_of(name.begin() + cut + 7, name.end(), hash);
}

std::string media_type_for_key(std::string_view key) {
  struct Type {
    std::string_view extension, media_type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html"}, {".js", "text/javascript"}, {".mjs", "text/javascript"}, {".css", "text/css"},
      {".png", "image/png"},  {".svg", "image/svg+xml"},  {".json", "application/json"}, {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
  };
  for (const Type& type : kTypes) {
    if (key.ends_with(type.extension)) return std::string(type.media_type);
  }
  return "application/octet-stream";
}

std::expected<std::string, std::string> decompress_brotli(std::span<const unsigned char> stored,
                                                          std::size_t expected_size) {
  // The buffer has exactly the recorded size: a longer result runs out of room and fails in the
  // decoder, a shorter one is caught by the size comparison.
  std::string out(expected_size, '\0');
  std::size_t size = out.size();
  BrotliDecoderResult result = BrotliDecoderDecompress(stored.size(), stored.data(), &size,
                                                       reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != expected_size) {
    return std::unexpected(std::string("embedded file is damaged"));
  }
  return out;
}

std::expected<AssetResponse, std::string> serve_asset(const EmbeddedPage& page, std::string_view policy,
                                                      std::string_view origin, std::string_view path) {
  const EmbeddedAsset* asset = find_asset(page, asset_key_for_path(path, page.entry));
  if (asset == nullptr) return std::unexpected(std::string("the page has no ") + std::string(path));
  auto body = decompress_brotli(asset->brotli, asset->file_size);
  if (!body) return std::unexpected(std::string(asset->key) + ": " + body.error());

  // From here the found asset's key counts, not the requested path, so a path that fell back to
  // the index page is answered as HTML.
  AssetResponse response{.key = std::string(asset->key),
                         .media_type = media_type_for_key(asset->key),
                         .body = std::move(*body),
                         .headers = {{"Access-Control-Allow-Origin", std::string(origin)}}};
  // A worker is governed by the policy of its own script's response, not
  // the page's: its script carries the page's policy, so it reaches what
  // the page reaches and nothing more.
  const std::string entry_key = "/" + std::string(page.entry);
  const std::string_view policy_key =
      asset->key.ends_with(".html") ? std::string_view(asset->key) : is_worker_script(asset->key) ? entry_key : "";
  if (!policy_key.empty()) {
    std::vector<PolicySource> sources(page.every_page.begin(), page.every_page.end());
    for (const PagePolicySources& own : page.per_page) {
      if (own.key == policy_key) sources.insert(sources.end(), own.sources.begin(), own.sources.end());
    }
    response.headers.emplace_back("Content-Security-Policy", complete_policy(policy, sources));
  }
  return response;
}

}  // namespace pdv::platform
