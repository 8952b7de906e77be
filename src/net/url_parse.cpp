// The WHATWG basic URL parser without a base URL. The standard's states are
// followed in the order it gives them; validation errors that do not make
// the parse fail are, as in the standard, ignored.

#include "net/url_parse.hpp"

#include <algorithm>
#include <array>

#include "net/url_host.hpp"
#include "text/hex.hpp"

namespace pdv::net {
namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special(std::string_view scheme) { return default_port(scheme).has_value() || scheme == "file"; }

// Leading and trailing C0 controls and spaces go, and so does every tab and
// line break inside.
std::string preprocess(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string out;
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

bool in_path_percent_encode_set(unsigned char c) {
  switch (c) {
    case ' ': case '"': case '#': case '<': case '>': case '?': case '`': case '{': case '}':
      return true;
    default:
      return c <= 0x1F || c >= 0x7F;
  }
}

void append_path_encoded(std::string& out, char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (in_path_percent_encode_set(byte)) {
    text::append_percent_escape(out, byte);
  } else {
    out += c;
  }
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool is_single_dot(std::string_view segment) { return segment == "." || equals_ignoring_ascii_case(segment, "%2e"); }
bool is_double_dot(std::string_view segment) {
  return segment == ".." || equals_ignoring_ascii_case(segment, ".%2e") || equals_ignoring_ascii_case(segment, "%2e.") ||
         equals_ignoring_ascii_case(segment, "%2e%2e");
}

// The path state of a special URL over `text` (the input after the host,
// up to its query or fragment), giving the serialised path.
std::string parse_special_path(std::string_view text) {
  std::vector<std::string> segments;
  // The path start state consumes one leading separator.
  if (!text.empty() && (text.front() == '/' || text.front() == '\\')) text.remove_prefix(1);
  std::string buffer;
  for (std::size_t i = 0;; ++i) {
    const bool at_end = i == text.size();
    const char c = at_end ? '\0' : text[i];
    if (at_end || c == '/' || c == '\\') {
      const bool separator_follows = !at_end;
      if (is_double_dot(buffer)) {
        if (!segments.empty()) segments.pop_back();
        if (!separator_follows) segments.emplace_back();
      } else if (is_single_dot(buffer)) {
        if (!separator_follows) segments.emplace_back();
      } else {
        segments.push_back(buffer);
      }
      buffer.clear();
      if (at_end) break;
      continue;
    }
    append_path_encoded(buffer, c);
  }
  std::string path;
  for (const auto& segment : segments) path += "/" + segment;
  return path;
}

std::optional<std::uint16_t> parse_port(std::string_view digits, std::string_view scheme, bool& ok) {
  ok = true;
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (!is_ascii_digit(c)) {
      ok = false;
      return std::nullopt;
    }
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) {
      ok = false;
      return std::nullopt;
    }
  }
  if (default_port(scheme) == value) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::string ParsedUrl::serialize() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

namespace {

// Scheme: an ASCII letter, then letters, digits, "+", "-" or "."; then ":".
// Takes it and the colon off `rest` and gives it in lower case.
std::optional<std::string> take_scheme(std::string_view& rest) {
  if (rest.empty() || !is_ascii_alpha(rest.front())) return std::nullopt;
  std::size_t colon = 0;
  while (colon < rest.size() && (is_ascii_alpha(rest[colon]) || is_ascii_digit(rest[colon]) || rest[colon] == '+' ||
                                 rest[colon] == '-' || rest[colon] == '.'))
    ++colon;
  if (colon == rest.size() || rest[colon] != ':') return std::nullopt;
  std::string scheme;
  for (char c : rest.substr(0, colon)) scheme += ascii_lower(c);
  rest.remove_prefix(colon + 1);
  return scheme;
}

// Fragment and query come off the end first; they hold no failure.
void take_query_and_fragment(std::string_view& rest, ParsedUrl& url) {
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    url.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
}

// The user name and password before the last "@" of the authority; false
// when nothing follows the "@".
bool take_credentials(std::string_view& authority, ParsedUrl& url) {
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return true;
  const std::string_view userinfo = authority.substr(0, at);
  const auto split = userinfo.find(':');
  url.username = std::string(userinfo.substr(0, split));
  if (split != std::string_view::npos) url.password = std::string(userinfo.substr(split + 1));
  authority.remove_prefix(at + 1);
  return !authority.empty();
}

// The first ":" outside brackets (an IPv6 host's own colons stay inside them).
std::size_t port_colon_of(std::string_view authority) {
  bool inside_brackets = false;
  for (std::size_t i = 0; i < authority.size(); ++i) {
    if (authority[i] == '[') inside_brackets = true;
    if (authority[i] == ']') inside_brackets = false;
    if (authority[i] == ':' && !inside_brackets) return i;
  }
  return std::string_view::npos;
}

// Host and port of an authority without credentials.
bool take_host_and_port(std::string_view authority, bool special, ParsedUrl& url) {
  const std::size_t port_colon = port_colon_of(authority);
  const std::string_view host_text = authority.substr(0, port_colon);
  if (port_colon != std::string_view::npos && host_text.empty()) return false;
  if (special && host_text.empty()) return false;

  auto host = special ? parse_special_host(host_text)
                      : (host_text.empty() ? std::optional<std::string>("") : parse_opaque_host(host_text));
  if (!host) return false;
  url.host = *host;

  if (port_colon != std::string_view::npos) {
    bool ok = true;
    url.port = parse_port(authority.substr(port_colon + 1), url.scheme, ok);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<ParsedUrl> parse_absolute_url(std::string_view raw) {
  const std::string input = preprocess(raw);
  std::string_view rest = input;

  ParsedUrl url;
  auto scheme = take_scheme(rest);
  if (!scheme) return std::nullopt;
  url.scheme = std::move(*scheme);
  const bool special = is_special(url.scheme);
  const bool file = url.scheme == "file";
  take_query_and_fragment(rest, url);

  auto is_separator = [&](char c) { return c == '/' || (special && c == '\\'); };
  bool has_authority = false;
  if (special && !file) {
    while (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
    has_authority = true;
  } else if (rest.size() >= 2 && is_separator(rest[0]) && is_separator(rest[1])) {
    rest.remove_prefix(2);
    has_authority = true;
  }

  if (!has_authority) {
    // An opaque path, or a path without host: nothing here can fail.
    url.path = special ? parse_special_path(rest) : std::string(rest);
    return url;
  }

  std::size_t end = 0;
  while (end < rest.size() && !is_separator(rest[end])) ++end;
  std::string_view authority = rest.substr(0, end);
  rest.remove_prefix(end);

  if (file) {
    // A file host has no credentials and no port; "localhost" means none.
    auto host = authority.empty() ? std::optional<std::string>("") : parse_special_host(authority);
    if (!host) return std::nullopt;
    url.host = *host == "localhost" ? "" : *host;
    url.path = parse_special_path(rest);
    return url;
  }

  if (!take_credentials(authority, url)) return std::nullopt;
  if (!take_host_and_port(authority, special, url)) return std::nullopt;
  url.path = special ? parse_special_path(rest) : std::string(rest);
  return url;
}

}  // namespace pdv::net
