// What may reach a local card-payment service: the method and path table,
// the cancel identifier, and the card-payment order.

#include "commands/local_tef_allow_list.hpp"

#include <gtest/gtest.h>

namespace pdv::commands {
namespace {

// Tests the gate in front of the local card-payment service as pure functions, with no network or
// process involved. Methods are normalized first, then method, path and optional payload are
// judged together. Fixed paths need an exact match, the cancel path carries one checked
// identifier, and the order path also requires a payload of an exact form. The tables pair
// accepted inputs with close variants, so that a loosened rule shows up as a failing row.
struct Case {
  const char* method;
  std::string path;
  bool allowed;
};

TEST(LocalTefAllowList, MethodsAreTrimmedAndUpperCasedBeforeTheTable) {
  EXPECT_EQ(normalize_local_tef_method(" post "), "POST");
  // Trimming covers Unicode spaces such as U+3000 as well as the ASCII ones, whereas upper-casing
  // stops at ASCII.
  EXPECT_EQ(normalize_local_tef_method("\t get\u3000"), "GET");
  EXPECT_EQ(normalize_local_tef_method("\u00A0Get\u2003"), "GET");
  EXPECT_EQ(normalize_local_tef_method("p\u00F3st"), "P\u00F3ST");  // only ASCII letters change
  EXPECT_EQ(normalize_local_tef_method("   "), "");
}

TEST(LocalTefAllowList, MethodAndPathPairs) {
  const Case cases[] = {
      {"GET", "/health", true},
      {"GET", "/Client/login", true},
      {"GET", "/Client/response", true},
      {"POST", "/transactions", true},
      {"GET", "/Health", false},
      {"GET", "/health/", false},
      {"GET", "/health?x=1", false},
      {"GET", " /health", false},
      {"POST", "/health", false},
      {"PUT", "/transactions", false},
      {"DELETE", "/transactions", false},
      {"", "/health", false},
      {"GET", "/transactions", false},
      {"POST", "/transactions/", false},
      {"POST", "/Transactions", false},
      {"GET", "/Client/request", false},
      {"POST", "/Client/login", false},
  };
  for (const auto& [method, path, allowed] : cases)
    EXPECT_EQ(is_allowed_local_tef_request(method, path, std::nullopt), allowed) << method << " " << path;
}

// The identifier is what lies between the fixed prefix and suffix. In /transactions/cancel those
// two share a slash: 14 + 7 = 21 characters against a length of 20, so testing the prefix and
// suffix separately is not enough. Literal separators and control characters are refused,
// including U+0085 and U+009F. An identifier that spells one or two dots is refused even when they
// are written as %2e in either case, while three dots or an encoded slash pass.
TEST(LocalTefAllowList, CancelPathTakesOneIdentifierWithoutSeparatorsOrDotSegments) {
  const std::pair<std::string, bool> cases[] = {
      {"/transactions/abc/cancel", true},
      {"/transactions/a b/cancel", true},
      {"/transactions/a%2Fb/cancel", true},
      {"/transactions/.../cancel", true},
      {"/transactions/.a/cancel", true},
      {"/transactions/caf\xC3\xA9/cancel", true},
      {"/transactions//cancel", false},
      {"/transactions/cancel", false},
      {"/transactions/a/b/cancel", false},
      {"/transactions/a\tb/cancel", false},
      {"/transactions/a#b/cancel", false},
      {"/transactions/a?b/cancel", false},
      {"/transactions/a\\b/cancel", false},
      {"/transactions/a\x7F/cancel", false},
      {std::string("/transactions/a\0b/cancel", 24), false},
      {"/transactions/a\xC2\x85/cancel", false},  // U+0085
      {"/transactions/a\xC2\x9F/cancel", false},  // U+009F
      {"/transactions/a\xC2\xA0/cancel", true},   // U+00A0 is no control
      {"/transactions/./cancel", false},
      {"/transactions/../cancel", false},
      {"/transactions/%2e/cancel", false},
      {"/transactions/%2E%2e/cancel", false},
      {"/transactions/.%2E/cancel", false},
      {"/transactions/%2e./cancel", false},
      {"/transactions/abc/cancel/", false},
      {"/transactions/abc/Cancel", false},
  };
  for (const auto& [path, allowed] : cases)
    EXPECT_EQ(is_allowed_local_tef_request("POST", path, std::nullopt), allowed) << path;
  EXPECT_FALSE(is_allowed_local_tef_request("GET", "/transactions/abc/cancel", std::nullopt));
  // The cancel path puts no condition on the payload: it may be absent, as in the table, or hold
  // any JSON, as here.
  EXPECT_TRUE(is_allowed_local_tef_request("POST", "/transactions/abc/cancel", std::string("{\"any\":1}")));
}

// The accepted order, with exactly six keys. The rows below are mostly made by changing one piece
// of this text, so a refusal points at that piece.
const std::string kOrder =
    R"({"command":"PAYMENT","paymentMethod":"CARD","paymentMethodSubType":"FULL_PAYMENT",)"
    R"("paymentType":"DEBIT","value":10.5,"documentNumber":"TORVIN-abc-1"})";

// Changes the first occurrence only. Replacing PAYMENT therefore alters the command and leaves
// FULL_PAYMENT alone. If the searched text is absent, the expectation fails and replace then
// throws, so a row cannot go on with an unchanged order.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(LocalTefAllowList, PayerOrderMustBeExactlyACardPayment) {
  auto allowed = [](std::optional<std::string> payload) {
    return is_allowed_local_tef_request("POST", "/Client/request", payload);
  };
  // The prefix is 7 characters, so 7 + 133 = 140, the longest document number accepted. The row
  // that adds one more x is refused, and the bare prefix is still enough.
  const std::string document_140 = "TORVIN-" + std::string(133, 'x');
  // The value must be a number above zero, so 1e-300 passes while 0 and -0.0 do not. Keys may come
  // in another order, but an added or missing one is refused. A repeated key needs its own check:
  // a parser that keeps the last copy would see 10.5 instead of -1 and let the order through.
  const std::pair<std::string, bool> cases[] = {
      {kOrder, true},
      {replaced(kOrder, "DEBIT", "CREDIT"), true},
      {replaced(kOrder, "10.5", "10"), true},
      {replaced(kOrder, "10.5", "1e-300"), true},
      {replaced(kOrder, "TORVIN-abc-1", "TORVIN-"), true},
      {replaced(kOrder, "TORVIN-abc-1", document_140), true},
      {" \n" + kOrder + "\r\n\t", true},
      {R"({"documentNumber":"TORVIN-1","value":1,"paymentType":"CREDIT","paymentMethodSubType":"FULL_PAYMENT","paymentMethod":"CARD","command":"PAYMENT"})",
       true},
      {replaced(kOrder, "TORVIN-abc-1", document_140 + "x"), false},
      {replaced(kOrder, "TORVIN-abc-1", "X-1"), false},
      {replaced(kOrder, "TORVIN-abc-1", "torvin-1"), false},
      {replaced(kOrder, "\"TORVIN-abc-1\"", "null"), false},
      {replaced(kOrder, "10.5", "0"), false},
      {replaced(kOrder, "10.5", "-0.0"), false},
      {replaced(kOrder, "10.5", "-5"), false},
      {replaced(kOrder, "10.5", "\"10.5\""), false},
      {replaced(kOrder, "DEBIT", "debit"), false},
      {replaced(kOrder, "DEBIT", "PIX"), false},
      {replaced(kOrder, "PAYMENT", "REFUND"), false},
      {replaced(kOrder, "\"CARD\"", "\"card\""), false},
      {replaced(kOrder, "FULL_PAYMENT", "INSTALLMENT"), false},
      {replaced(kOrder, "\"command\"", "\"Command\""), false},
      {replaced(kOrder, "\"value\":10.5,", ""), false},
      {replaced(kOrder, "{", R"({"installments":1,)"), false},
      {replaced(kOrder, "{", R"({"value":-1,)"), false},  // a second copy of a key
      {"[" + kOrder + "]", false},
      {"\"PAYMENT\"", false},
      {"", false},
      {"{", false},
      {kOrder + " x", false},
  };
  for (const auto& [payload, expected] : cases) EXPECT_EQ(allowed(payload), expected) << payload;
  // Without a payload there is no order to check, so this path is refused, unlike the cancel path.
  EXPECT_FALSE(allowed(std::nullopt));
  EXPECT_FALSE(is_allowed_local_tef_request("GET", "/Client/request", kOrder));
}

}  // namespace
}  // namespace pdv::commands
