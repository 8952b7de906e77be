// The Payer attempt record: validation in its order, the strict readers and
// the compact writer.

#include "database/payer_attempt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pdv::database {
namespace {

// The baseline that each case changes in one or two places. Since it passes as it stands, a
// refusal can be traced to the change.
PayerAttempt valid_attempt() {
  return PayerAttempt{"pay-1", "sale-1", "c1:u1:t1", "http://localhost:6060/", 10.0, "DEBIT", "PENDING", std::nullopt};
}

// Folds the result into one string so that accepted and refused cases fit in the same table.
std::string validation_of(const PayerAttempt& attempt) {
  auto result = validate_payer_attempt(attempt);
  return result ? std::string("valid") : result.error();
}

TEST(PayerAttemptValidation, FieldLimits) {
  const std::string invalid(kPayerAttemptInvalidText);
  struct Case {
    const char* name;
    std::function<void(PayerAttempt&)> change;
    std::string expected;
  };
  // Limits are tested on both sides: an id of 128 letters passes and one of 129 does not, and a
  // scope passes at 512 bytes and fails at 513. The cases that break two rules at once fix the
  // order of the checks, since only the first failure is reported.
  const Case cases[] = {
      {"as given", [](PayerAttempt&) {}, "valid"},
      {"id of 128 letters", [](PayerAttempt& a) { a.id = std::string(128, 'a'); }, "valid"},
      {"id of 129 letters", [](PayerAttempt& a) { a.id = std::string(129, 'a'); }, invalid},
      {"empty id", [](PayerAttempt& a) { a.id = ""; }, invalid},
      {"id of every allowed kind", [](PayerAttempt& a) { a.id = "AZaz09-"; }, "valid"},
      {"id with underscore", [](PayerAttempt& a) { a.id = "pay_1"; }, invalid},
      {"id with space", [](PayerAttempt& a) { a.id = "pay 1"; }, invalid},
      {"id with accent", [](PayerAttempt& a) { a.id = "pagamento-\xC3\xA9"; }, invalid},
      {"empty sale", [](PayerAttempt& a) { a.sale_id = ""; }, invalid},
      {"sale of one space", [](PayerAttempt& a) { a.sale_id = " "; }, "valid"},
      {"long sale", [](PayerAttempt& a) { a.sale_id = std::string(10000, 's'); }, "valid"},
      {"empty scope", [](PayerAttempt& a) { a.scope = ""; }, invalid},
      {"scope of 512 bytes", [](PayerAttempt& a) { a.scope = std::string(512, ':'); }, "valid"},
      {"scope of 513 bytes", [](PayerAttempt& a) { a.scope = std::string(513, ':'); }, invalid},
      {"scope of 256 two-byte characters",
       [](PayerAttempt& a) {
         // The limit counts bytes, not characters: 256 characters of two bytes make exactly 512.
         a.scope.clear();
         for (int i = 0; i < 256; ++i) a.scope += "\xC3\xA9";
       },
       "valid"},
      {"scope of 257 two-byte characters",
       [](PayerAttempt& a) {
         // One character more gives 514 bytes, which is refused although it is only 257
         // characters.
         a.scope.clear();
         for (int i = 0; i < 257; ++i) a.scope += "\xC3\xA9";
       },
       invalid},
      {"amount 0.01", [](PayerAttempt& a) { a.amount = 0.01; }, "valid"},
      {"smallest positive amount", [](PayerAttempt& a) { a.amount = std::numeric_limits<double>::denorm_min(); }, "valid"},
      {"amount 0", [](PayerAttempt& a) { a.amount = 0.0; }, invalid},
      {"amount -0", [](PayerAttempt& a) { a.amount = -0.0; }, invalid},
      {"amount -5", [](PayerAttempt& a) { a.amount = -5; }, invalid},
      {"amount NaN", [](PayerAttempt& a) { a.amount = std::nan(""); }, invalid},
      {"amount infinity", [](PayerAttempt& a) { a.amount = std::numeric_limits<double>::infinity(); }, invalid},
      {"amount -infinity", [](PayerAttempt& a) { a.amount = -std::numeric_limits<double>::infinity(); }, invalid},
      {"credit", [](PayerAttempt& a) { a.payment_type = "CREDIT"; }, "valid"},
      {"debit in lower case", [](PayerAttempt& a) { a.payment_type = "debit"; }, invalid},
      {"status capitalised", [](PayerAttempt& a) { a.status = "Approved"; }, invalid},
      {"status unknown", [](PayerAttempt& a) { a.status = "CANCELLED"; }, invalid},
      {"remote endpoint", [](PayerAttempt& a) { a.endpoint = "http://10.0.0.2:6060"; },
       "Por segurança, o integrador TEF deve estar neste computador"},
      {"https endpoint", [](PayerAttempt& a) { a.endpoint = "https://localhost"; }, "O integrador TEF local deve usar HTTP"},
      {"bad id before bad endpoint",
       [](PayerAttempt& a) {
         // The https endpoint has a message of its own, so getting the general text shows that the
         // id is checked before the endpoint.
         a.id = "a_b";
         a.endpoint = "https://x";
       },
       invalid},
      {"approved without authorization and bad endpoint",
       [](PayerAttempt& a) {
         // The authorization is missing too, but the endpoint is checked first and its message
         // wins.
         a.status = "APPROVED";
         a.endpoint = "http://localhost:6060?";
       },
       "Endereço do integrador TEF inválido"},
      {"approved without authorization", [](PayerAttempt& a) { a.status = "APPROVED"; },
       std::string(kPayerAuthorizationMissingText)},
      {"approved with empty transaction",
       [](PayerAttempt& a) {
         // An approved attempt needs both a transaction id and an authorization code. The other
         // two authorization fields may be absent.
         a.status = "APPROVED";
         a.authorization = PayerAuthorization{"", "A1", std::nullopt, std::nullopt};
       },
       std::string(kPayerAuthorizationIncompleteText)},
      {"approved with empty code",
       [](PayerAttempt& a) {
         a.status = "APPROVED";
         a.authorization = PayerAuthorization{"T1", "", std::nullopt, std::nullopt};
       },
       std::string(kPayerAuthorizationIncompleteText)},
      {"approved with a transaction of one space",
       [](PayerAttempt& a) {
         // Only an empty text counts as incomplete. Nothing is trimmed, so a single space passes,
         // as it does for the sale id.
         a.status = "APPROVED";
         a.authorization = PayerAuthorization{" ", "A1", std::nullopt, std::nullopt};
       },
       "valid"},
      {"pending with an incomplete authorization",
       [](PayerAttempt& a) { a.authorization = PayerAuthorization{"", "", std::nullopt, std::nullopt}; }, "valid"},
  };
  for (const auto& test_case : cases) {
    // Every case starts from a new copy, so changes do not add up.
    PayerAttempt attempt = valid_attempt();
    test_case.change(attempt);
    const PayerAttempt before = attempt;
    EXPECT_EQ(validation_of(attempt), test_case.expected) << test_case.name;
    // NaN is not equal to itself, so two identical attempts with that amount would compare as
    // different.
    if (!std::isnan(attempt.amount)) {
      EXPECT_EQ(attempt, before) << test_case.name;
    }
  }
  // Validation accepts the trailing slash and leaves it in place. The ledger compares endpoints as
  // text, so trimming it here would change which attempts match.
  auto slashed = valid_attempt();
  ASSERT_EQ(validation_of(slashed), "valid");
  EXPECT_EQ(slashed.endpoint, "http://localhost:6060/");
}

// Reads an already parsed value. Success is shown by writing the attempt out again, so one string
// comparison covers every field. Errors from this route carry no position.
std::string read_value(const nlohmann::json& value) {
  auto attempt = payer_attempt_from_value(value);
  return attempt ? payer_attempt_to_json(*attempt) : attempt.error();
}

// The same check for raw text, where errors found while reading also state the line and column.
std::string read_text(std::string_view text) {
  auto attempt = payer_attempt_from_json(text);
  return attempt ? payer_attempt_to_json(*attempt) : attempt.error();
}

// The names are listed in field order, which is also the order used by the writer and by the array
// form.
const char* const kEightKeys =
    "expected one of `id`, `saleId`, `scope`, `endpoint`, `amount`, `paymentType`, `status`, `authorization`";

TEST(PayerAttemptReader, ObjectAndArrayForms) {
  // Leaves out authorization, the one key that may be absent, and gives the amount as an integer.
  // Both are settled when written: authorization becomes null and 10 becomes 10.0.
  const std::string without = R"({"id":"p","saleId":"s","scope":"c","endpoint":"e","amount":10,"paymentType":"DEBIT","status":"PENDING"})";
  const std::string written =
      R"({"id":"p","saleId":"s","scope":"c","endpoint":"e","amount":10.0,"paymentType":"DEBIT","status":"PENDING","authorization":null})";
  EXPECT_EQ(read_value(nlohmann::json::parse(without)), written);
  EXPECT_EQ(read_text(without), written);
  EXPECT_EQ(read_value(nlohmann::json::parse(R"(["p","s","c","e",10,"DEBIT","PENDING",null])")), written);
  // Whitespace around the document, line breaks included, is accepted in the text route.
  EXPECT_EQ(read_text(" \n[\"p\",\"s\",\"c\",\"e\",10.0,\"DEBIT\",\"PENDING\",null] \r\n\t"), written);
  // The authorization can be an array inside an object, its elements taken in field order. The
  // writer uses the object form whichever form was read.
  EXPECT_EQ(read_value(nlohmann::json::parse(
                R"({"id":"p","saleId":"s","scope":"c","endpoint":"e","amount":1.5,"paymentType":"CREDIT","status":"APPROVED",)"
                R"("authorization":["T","A",null,"VISA"]})")),
            R"({"id":"p","saleId":"s","scope":"c","endpoint":"e","amount":1.5,"paymentType":"CREDIT","status":"APPROVED",)"
            R"("authorization":{"transactionId":"T","authorizationCode":"A","acquirerDocument":null,"cardBrand":"VISA"}})");
}

TEST(PayerAttemptReader, Refusals) {
  // Has no braces, so that a case can append further members before closing the object.
  const std::string base = R"("id":"p","saleId":"s","scope":"c","endpoint":"e","amount":10,"paymentType":"DEBIT","status":"PENDING")";
  // Members are examined before absent ones are looked for. So {"zzz":1} is refused for the
  // unknown key although every required field is missing, and {"amount":"10"} for its type
  // although there is no id. When only absences remain, the first missing field in order is named:
  // with id and scope given, that is saleId.
  const std::pair<std::string, std::string> parsed[] = {
      {"{" + base + R"(,"extra":1})", std::string("unknown field `extra`, ") + kEightKeys},
      {"{" + base + R"(,"Status":1})", std::string("unknown field `Status`, ") + kEightKeys},
      {R"({"zzz":1})", std::string("unknown field `zzz`, ") + kEightKeys},
      {"{}", "missing field `id`"},
      {R"({"id":"p","scope":"c"})", "missing field `saleId`"},
      {R"({"id":"p","saleId":"s","scope":"c","endpoint":"e","paymentType":"DEBIT","status":"PENDING"})",
       "missing field `amount`"},
      {R"({"id":5})", "invalid type: integer `5`, expected a string"},
      {R"({"amount":"10"})", "invalid type: string \"10\", expected f64"},
      {"{" + base + R"(,"authorization":"x"})", "invalid type: string \"x\", expected struct PayerAuthorization"},
      {"{" + base + R"(,"authorization":{"transactionId":"t","authorizationCode":"a","pin":"1"}})",
       "unknown field `pin`, expected one of `transactionId`, `authorizationCode`, `acquirerDocument`, `cardBrand`"},
      {"{" + base + R"(,"authorization":{"transactionId":"t"}})", "missing field `authorizationCode`"},
      {"{" + base + R"(,"authorization":["t","a",null]})",
       "invalid length 3, expected struct PayerAuthorization with 4 elements"},
      {"{" + base + R"(,"authorization":["t","a",null,null,null]})", "invalid length 5, expected fewer elements in array"},
      {R"(["p","s","c","e",10,"DEBIT","PENDING"])", "invalid length 7, expected struct PayerAttempt with 8 elements"},
      {R"(["p","s","c","e",10,"DEBIT","PENDING",null,1])", "invalid length 9, expected fewer elements in array"},
      {R"("p")", "invalid type: string \"p\", expected struct PayerAttempt"},
      {"null", "invalid type: null, expected struct PayerAttempt"},
      {"true", "invalid type: boolean `true`, expected struct PayerAttempt"},
  };
  for (const auto& [json, message] : parsed) EXPECT_EQ(read_value(nlohmann::json::parse(json)), message) << json;

  // These cases depend on the text itself. A parsed object holds each key once, so a duplicate can
  // be seen only here. An unwanted key is reported at its closing quote: in the first case the
  // second "id" fills columns 11 to 14. The ninth array element, an invalid length for the value
  // reader, is trailing characters here, at column 44.
  const std::pair<std::string, std::string> texts[] = {
      {R"({"id":"p","id":"q"})", "duplicate field `id` at line 1 column 14"},
      {R"(["p","s","c","e",10,"DEBIT","PENDING",null,1])", "trailing characters at line 1 column 44"},
      {"{" + base + "} x", "trailing characters at line 1 column " + std::to_string(base.size() + 4)},
      {"{\n\"id\":\"p\",\n\"extra\":1}", std::string("unknown field `extra`, ") + kEightKeys + " at line 3 column 7"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& [text, message] : texts) EXPECT_EQ(read_text(text), message) << text;
}

TEST(PayerAttemptWriter, WritesEveryKeyInOrderAndReadsBackEqual) {
  EXPECT_EQ(payer_attempt_to_json(valid_attempt()),
            R"({"id":"pay-1","saleId":"sale-1","scope":"c1:u1:t1","endpoint":"http://localhost:6060/","amount":10.0,)"
            R"("paymentType":"DEBIT","status":"PENDING","authorization":null})");
  PayerAttempt approved = valid_attempt();
  approved.status = "APPROVED";
  // The sum is not exactly 0.3 as a double. The writer must give enough digits,
  // 0.30000000000000004, for the reader to recover the same value; a rounded amount would fail the
  // comparison below.
  approved.amount = 0.1 + 0.2;
  // Quotes and the line break need escaping, while the non-ASCII sign is written as it is.
  approved.sale_id = "venda \"nº\" 1\n";
  approved.authorization = PayerAuthorization{"T", "A", "12.345.678/0001-99", std::nullopt};
  const std::string text = payer_attempt_to_json(approved);
  EXPECT_EQ(text,
            R"({"id":"pay-1","saleId":"venda \"nº\" 1\n","scope":"c1:u1:t1","endpoint":"http://localhost:6060/",)"
            R"("amount":0.30000000000000004,"paymentType":"DEBIT","status":"APPROVED","authorization":)"
            R"({"transactionId":"T","authorizationCode":"A","acquirerDocument":"12.345.678/0001-99","cardBrand":null}})");
  // Covers an absent authorization and a present one with one of its optional fields empty.
  for (const auto& attempt : {valid_attempt(), approved}) {
    auto back = payer_attempt_from_json(payer_attempt_to_json(attempt));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, attempt);
  }
}

}  // namespace
}  // namespace pdv::database
