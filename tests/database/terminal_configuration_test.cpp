/*
 * Pins down how a terminal configuration is read from JSON, written to JSON and loaded from its
 * database row. The reader tests take a complete default record, change or drop single keys and
 * compare the exact error text. The writer test fixes the key order, which the array form relies
 * on because it assigns values by position. The row tests alter columns with SQL and check how the
 * loader maps or refuses them.
 */
#include "database/terminal_configuration.hpp"

#include <gtest/gtest.h>

#include "build_settings.hpp"
#include "support/database_fixture.hpp"

namespace pdv::database {
namespace {

// The default record as the page sends it, with one key replaced or removed.
nlohmann::json configuration_json() { return nlohmann::json::parse(terminal_configuration_to_json(default_terminal_configuration())); }

// Folds both outcomes into one string so that a table can list them side by side; "(read)" stands
// for success.
std::string read_error(const nlohmann::json& value) {
  auto read = terminal_configuration_from_json(value);
  return read ? std::string("(read)") : read.error();
}

TEST(TerminalConfigurationReader, ReportsTheFirstFaultInTheVisitOrder) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Keys present in the JSON are visited in the sorted order of nlohmann::json, so tefMode is
  // reported before touchMode. Missing fields are looked for afterwards, in record order: with
  // apiBaseUrl alone, the nullable fields are passed over and touchMode is the first one lacking.
  // Unknown spellings such as api_base_url are ignored and do not count as the field.
  const Case cases[] = {
      {"{}", "missing field `apiBaseUrl`"},
      {R"({"apiBaseUrl":"x"})", "missing field `touchMode`"},
      {R"({"apiBaseUrl":"x","tefMode":1,"touchMode":"t"})", "invalid type: integer `1`, expected a string"},
      {R"({"apiBaseUrl":5,"tefMode":1})", "invalid type: integer `5`, expected a string"},
      {R"({"api_base_url":"x","ApiBaseUrl":"y"})", "missing field `apiBaseUrl`"},
      {"5", "invalid type: integer `5`, expected struct TerminalConfiguration"},
      {"null", "invalid type: null, expected struct TerminalConfiguration"},
      {R"("x")", "invalid type: string \"x\", expected struct TerminalConfiguration"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(nlohmann::json::parse(c.json)), c.message) << c.json;

  auto without = [](std::initializer_list<const char*> keys) {
    auto json = configuration_json();
    for (const char* key : keys) json.erase(key);
    return json;
  };
  // Sorted order would name tefMode first; record order puts updateChannel ahead of it, and that
  // is the one reported.
  EXPECT_EQ(read_error(without({"tefMode", "updateChannel"})), "missing field `updateChannel`");
  auto typed_and_missing = without({"tefMode"});
  // A null in a required field is a type fault, not a missing field, and it wins over the absent
  // tefMode.
  typed_and_missing["touchMode"] = nullptr;
  EXPECT_EQ(read_error(typed_and_missing), "invalid type: null, expected a boolean");
}

TEST(TerminalConfigurationReader, TakesIntegersAndBooleansOnlyAsThemselves) {
  struct Case {
    const char* key;
    nlohmann::json value;
    const char* message;
  };
  // A number written with a fraction or exponent is a floating point value even when it is whole,
  // so 80.0 and 8e1 fail alike. 9223372036854775808 is one above the largest signed 64-bit
  // integer: it has the right type but does not fit, hence "invalid value" instead of "invalid
  // type". Null is accepted for a nullable field, and -5 and 0 pass without a range check.
  const Case cases[] = {
      {"printerWidth", nlohmann::json::parse("80.0"), "invalid type: floating point `80.0`, expected i64"},
      {"printerWidth", nlohmann::json::parse("8e1"), "invalid type: floating point `80.0`, expected i64"},
      {"printerWidth", "80", "invalid type: string \"80\", expected i64"},
      {"printerWidth", nlohmann::json::parse("9223372036854775808"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"printerWidth", -5, "(read)"},
      {"printCopies", 0, "(read)"},
      {"touchMode", 1, "invalid type: integer `1`, expected a boolean"},
      {"companyId", nullptr, "(read)"},
      {"companyId", "", "(read)"},
      {"companyId", 5, "invalid type: integer `5`, expected a string"},
      {"tefEndpoint", nlohmann::json::array(), "invalid type: sequence, expected a string"},
  };
  for (const auto& c : cases) {
    auto json = configuration_json();
    json[c.key] = c.value;
    EXPECT_EQ(read_error(json), c.message) << c.key << " " << c.value.dump();
  }

  auto json = configuration_json();
  // An empty string and an absent key must stay distinct: the first reads as an empty value, the
  // second, after the erase below, as no value. The extra key is ignored.
  json["companyId"] = "";
  json["printerWidth"] = -5;
  json["extra"] = {{"any", 1}};
  auto read = terminal_configuration_from_json(json);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->company_id, std::string());
  EXPECT_EQ(read->printer_width, -5);
  json.erase("companyId");
  EXPECT_EQ(terminal_configuration_from_json(json)->company_id, std::nullopt);
}

TEST(TerminalConfigurationReader, ReadsTheArrayFormByPosition) {
  TerminalConfiguration expected = default_terminal_configuration();
  expected.company_id = "c1";
  expected.configured_at = "2024-01-01T00:00:00.000Z";
  nlohmann::json array = nlohmann::json::array();
  // The ordered parser keeps the writer's key order; the plain one would sort the keys and put
  // values in the wrong positions. Dumping and parsing each value converts it to the plain type
  // that the reader takes.
  const auto in_order = nlohmann::ordered_json::parse(terminal_configuration_to_json(expected));
  for (const auto& value : in_order) array.push_back(nlohmann::json::parse(value.dump()));
  ASSERT_EQ(array.size(), 24u);
  auto read = terminal_configuration_from_json(array);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, expected);

  auto short_array = array;
  // The dropped element is configuredAt, which may be null. By position it still has to be there,
  // so 23 values are refused, and 25 are refused with a different message.
  short_array.erase(short_array.end() - 1);
  EXPECT_EQ(read_error(short_array), "invalid length 23, expected struct TerminalConfiguration with 24 elements");
  auto long_array = array;
  long_array.push_back(nullptr);
  EXPECT_EQ(read_error(long_array), "invalid length 25, expected fewer elements in array");
}

TEST(TerminalConfigurationWriter, WritesEveryKeyInOrderAndReadsBackTheSame) {
  TerminalConfiguration c = default_terminal_configuration();
  // Values that are not set are written as null, not left out. The base URL is pasted in as it is,
  // so it must need no JSON escaping.
  EXPECT_EQ(terminal_configuration_to_json(c),
            std::string(R"({"apiBaseUrl":")") + build_settings::kDefaultApiBaseUrl +
                R"(","companyId":null,"companyName":null,"businessUnitId":null,"businessUnitName":null,)"
                R"("terminalId":null,"terminalName":null,"touchMode":true,"autoFullscreen":true,"simulatorMode":true,)"
                R"("updateChannel":"stable","printerMode":"SIMULATED","printerName":null,"printerWidth":80,)"
                R"("autoPrintNonFiscal":true,"autoPrintFiscal":true,"printCopies":1,"openDrawerOnCash":true,)"
                R"("tefMode":"DISABLED","tefEndpoint":null,"tefMerchantId":null,"tefToken":null,)"
                R"("tefTimeoutSeconds":45,"configuredAt":null})");

  // Covers what a round trip could lose: accented letters, escaped quotes, an empty string as
  // opposed to null, a negative number and a false flag.
  c.company_name = "Loja São João \"1\"";
  c.tef_token = "";
  c.print_copies = -2;
  c.touch_mode = false;
  auto back = terminal_configuration_from_json(nlohmann::json::parse(terminal_configuration_to_json(c)));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, c);
}

TEST(TerminalConfigurationRow, AFreshDatabaseReadsAsTheDefaults) {
  testing::StartedDatabase started;
  auto loaded = load_terminal_configuration(started.connection());
  ASSERT_TRUE(loaded) << loaded.error();
  // The row present after start-up has to match the defaults in the code, so a default changed in
  // one place must be changed in the other.
  EXPECT_EQ(*loaded, default_terminal_configuration());
}

TEST(TerminalConfigurationRow, MapsStorageClassesStrictly) {
  testing::StartedDatabase started;
  Connection& db = started.connection();
  // A flag column is not limited to 0 and 1: 2 reads as true.
  ASSERT_TRUE(db.execute("UPDATE terminal_configuration SET touch_mode = 2, auto_fullscreen = 0"));
  auto loaded = load_terminal_configuration(db);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_TRUE(loaded->touch_mode);
  EXPECT_FALSE(loaded->auto_fullscreen);

  // SQLite keeps this text as text because it cannot be turned into a number. The loader refuses
  // it instead of reading 0, and the message gives both the index and the name of the column.
  ASSERT_TRUE(db.execute("UPDATE terminal_configuration SET printer_width = 'wide'"));
  auto refused = load_terminal_configuration(db);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Invalid column type Text at index: 14, name: printer_width");

  ASSERT_TRUE(db.execute("DELETE FROM terminal_configuration"));
  EXPECT_EQ(load_terminal_configuration(db).error(), "Query returned no rows");
}

}  // namespace
}  // namespace pdv::database
