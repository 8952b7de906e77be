/*
 * Decides whether a page's request may go to the local payment service. The method and path are
 * matched first; only two POST forms look deeper, the payer order into its JSON and the cancel
 * path into its identifier. What matches no rule is refused, so a new operation stays closed until
 * it is added here. The functions keep no state, and the method must be normalised before it is
 * compared.
 */
#include "commands/local_tef_allow_list.hpp"

#include <array>
#include <cmath>

#include "text/json_text.hpp"
#include "text/unicode.hpp"

namespace pdv::commands {
namespace {

constexpr std::string_view kCancelPrefix = "/transactions/";
constexpr std::string_view kCancelSuffix = "/cancel";

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds A to Z only, whatever the locale, so "%2E" equals "%2e".
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "." and "..", in every spelling a URL parser reads as one: such an id would
// turn the cancel path into another path once the address is resolved.
bool is_dot_segment(std::string_view id) {
  for (std::string_view dot : {".", "..", "%2e", ".%2e", "%2e.", "%2e%2e"})
    if (equals_ignoring_ascii_case(id, dot)) return true;
  return false;
}

bool holds_string(const text::TextNode& node, std::string_view value) {
  return node.kind == text::TextNode::Kind::string && node.string == value;
}

// Zero is refused in both number forms, and a number written as a string, such as "10", falls to
// the default.
bool is_positive_finite_number(const text::TextNode& node) {
  switch (node.kind) {
    case text::TextNode::Kind::unsigned_integer:
      return node.unsigned_integer > 0;
    case text::TextNode::Kind::floating:
      return std::isfinite(node.floating) && node.floating > 0;
    default:
      return false;
  }
}

bool is_valid_document_number(const text::TextNode& node) {
  // The limit counts bytes, not characters, and includes the prefix.
  return node.kind == text::TextNode::Kind::string && node.string.size() <= 140 && node.string.starts_with("TORVIN-");
}

}  // namespace

// " post " becomes "POST"; letters outside ASCII stay as they are and so match no allowed method.
std::string normalize_local_tef_method(std::string_view method) {
  std::string normalized(text::trim_white_space(method));
  for (char& c : normalized)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return normalized;
}

bool is_allowed_transaction_id(std::string_view id) {
  if (id.empty() || is_dot_segment(id)) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    // Unsigned, because where char is signed the bytes from 0x80 up would be negative and pass for
    // control characters in the test below.
    const auto c = static_cast<unsigned char>(id[i]);
    if (c == '/' || c == '?' || c == '#' || c == '\\' || c <= 0x1F || c == 0x7F) return false;
    // U+0080 to U+009F: C2 80 to C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < id.size()) {
      const auto next = static_cast<unsigned char>(id[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}

bool is_valid_payer_order(std::string_view payload) {
  auto tree = text::parse_json_text_tree(payload);
  if (!tree || tree->kind != text::TextNode::Kind::object) return false;
  static constexpr std::array<std::string_view, 6> kKeys = {"command", "paymentMethod", "paymentMethodSubType",
                                                            "paymentType", "value", "documentNumber"};
  // Slot i holds the value of kKeys[i]. Unknown and repeated keys are refused, so once no slot is
  // null the object has exactly these six members, in whatever order.
  std::array<const text::TextNode*, 6> found{};
  for (const auto& member : tree->members) {
    std::size_t index = 0;
    while (index < kKeys.size() && kKeys[index] != member.key) ++index;
    if (index == kKeys.size()) return false;
    // A key given twice is refused: the service might read the other copy.
    if (found[index] != nullptr) return false;
    found[index] = &member.value;
  }
  for (const auto* value : found)
    if (value == nullptr) return false;
  return holds_string(*found[0], "PAYMENT") && holds_string(*found[1], "CARD") &&
         holds_string(*found[2], "FULL_PAYMENT") &&
         (holds_string(*found[3], "DEBIT") || holds_string(*found[3], "CREDIT")) &&
         is_positive_finite_number(*found[4]) && is_valid_document_number(*found[5]);
}

bool is_allowed_local_tef_request(std::string_view method, std::string_view path,
                                  const std::optional<std::string>& payload) {
  // A payload sent along with GET does not affect the decision.
  if (method == "GET") return path == "/health" || path == "/Client/login" || path == "/Client/response";
  if (method != "POST") return false;
  if (path == "/transactions") return true;
  if (path == "/Client/request") return payload && is_valid_payer_order(*payload);
  // The two fixed parts take 14 and 7 bytes, so a path needs at least 22. "/transactions/cancel"
  // has 20 and matches both ends by sharing a slash; without this test the length below would
  // wrap. "/transactions/42/cancel" yields "42".
  if (path.size() > kCancelPrefix.size() + kCancelSuffix.size() && path.starts_with(kCancelPrefix) &&
      path.ends_with(kCancelSuffix))
    return is_allowed_transaction_id(
        path.substr(kCancelPrefix.size(), path.size() - kCancelPrefix.size() - kCancelSuffix.size()));
  return false;
}

}  // namespace pdv::commands
