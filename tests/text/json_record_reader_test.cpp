/*
 * Checks a record reader that maps JSON to structs through a list of fields, and writes the
 * structs back through the same list. Sample covers the kinds of field, with Card as a nested
 * record, and the helpers turn a read into its error text so that tables of cases can compare
 * messages. A value already parsed and raw text are read by separate paths: the first meets keys
 * in sorted order, the second in text order and with positions in its errors.
 */
#include "text/json_record_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pdv::text {
namespace {

// The nested record: code is required and brand may be absent. Its reader refuses unknown keys
// even inside a Sample that skips them.
struct Card {
  std::string code;
  std::optional<std::string> brand;
};

struct Sample {
  std::string name;
  std::optional<std::string> note;
  bool active = false;
  std::int64_t count = 0;
  double amount = 0;
  // Takes any JSON value as it is, null included.
  nlohmann::json payload;
  std::optional<Card> card;
};

// One shared instance, whose reader and writer are handed to the card field of Sample and to the
// list test.
const RecordReader<Card>& card_reader() {
  static const RecordReader<Card> reader("Card", UnknownFields::refuse,
                                         {field("code", &Card::code), field("brand", &Card::brand)});
  return reader;
}

// The order of this list matters in three places: it gives the positions of the array form, the
// order of keys when writing, and which missing field is named first.
RecordReader<Sample> make_sample_reader(UnknownFields unknown) {
  return RecordReader<Sample>("Sample", unknown,
                              {
                                  field("name", &Sample::name),
                                  field("note", &Sample::note),
                                  field("active", &Sample::active),
                                  field("count", &Sample::count),
                                  field("amount", &Sample::amount),
                                  field("payload", &Sample::payload),
                                  field("card", &Sample::card, optional_of(card_reader().reader()),
                                        optional_writer(card_reader().writer())),
                              });
}

// Each variant is built once and kept, so the returned reference stays valid for later calls.
const RecordReader<Sample>& sample_reader(UnknownFields unknown = UnknownFields::skip) {
  static const RecordReader<Sample> skipping = make_sample_reader(UnknownFields::skip);
  static const RecordReader<Sample> refusing = make_sample_reader(UnknownFields::refuse);
  return unknown == UnknownFields::skip ? skipping : refusing;
}

// Success gives "(read)", so a case that should fail but reads shows up as a plain mismatch. The
// input must be valid JSON, since the parse here throws otherwise; malformed text belongs in
// read_text_error.
std::string read_error(std::string_view json_text, UnknownFields unknown = UnknownFields::skip) {
  auto read = sample_reader(unknown).from_json(nlohmann::json::parse(json_text));
  return read ? std::string("(read)") : read.error();
}

// Hands over the raw text, so syntax errors and positions are the reader's own.
std::string read_text_error(std::string_view text, UnknownFields unknown = UnknownFields::skip) {
  auto read = sample_reader(unknown).from_text(text);
  return read ? std::string("(read)") : read.error();
}

constexpr std::string_view kComplete =
    R"({"name":"a","note":null,"active":true,"count":3,"amount":1.5,"payload":{"b":1,"a":[true]},"card":null})";

TEST(JsonRecordReader, ReadsTheObjectForm) {
  auto read = sample_reader().from_json(nlohmann::json::parse(kComplete));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->name, "a");
  EXPECT_EQ(read->note, std::nullopt);
  EXPECT_TRUE(read->active);
  EXPECT_EQ(read->count, 3);
  EXPECT_EQ(read->amount, 1.5);
  // Parsed objects compare by content, so the different key order does not matter.
  EXPECT_EQ(read->payload, nlohmann::json::parse(R"({"a":[true],"b":1})"));
  EXPECT_FALSE(read->card);
}

TEST(JsonRecordReader, OptionalFieldsMayBeMissingAndTheArrayFormNeedsEveryPosition) {
  // The lowest 64-bit integer must arrive unchanged, a whole number is accepted for a double, and
  // the absent note and brand become empty optionals.
  auto object = sample_reader().from_json(
      nlohmann::json::parse(R"({"name":"","active":false,"count":-9223372036854775808,"amount":10,"payload":null,
                                "card":{"code":"x"}})"));
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->name, "");
  EXPECT_EQ(object->count, INT64_MIN);
  EXPECT_EQ(object->amount, 10.0);
  EXPECT_TRUE(object->payload.is_null());
  ASSERT_TRUE(object->card);
  EXPECT_EQ(object->card->code, "x");
  EXPECT_EQ(object->card->brand, std::nullopt);

  // Values are matched by position, seven for Sample and two for the nested Card, with no keys at
  // all.
  auto array = sample_reader().from_json(nlohmann::json::parse(R"(["n","t",true,1,2.5,[1],["c","v"]])"));
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->note, "t");
  ASSERT_TRUE(array->card);
  EXPECT_EQ(array->card->brand, "v");
}

TEST(JsonRecordReader, ParsedValueMessages) {
  struct Case {
    std::string_view json;
    std::string_view message;
  };
  // Missing fields are looked for after all keys are visited, and the first required one in list
  // order is named: with name and count given, note is optional and active is reported. For
  // integers the written form decides: 80.0 is a float although whole. 9223372036854775808 is one
  // above the i64 maximum but still an unsigned integer, so its value is wrong;
  // 18446744073709551616 no longer fits 64 bits, is parsed as a float, and so has the wrong type.
  // In arrays, a wrong type at a position is met before a short length.
  const Case cases[] = {
      {"{}", "missing field `name`"},
      {R"({"name":"a"})", "missing field `active`"},
      {R"({"name":"a","count":1})", "missing field `active`"},
      // A wrong type found while visiting wins over a missing key.
      {R"({"count":"1"})", "invalid type: string \"1\", expected i64"},
      // Two wrong types: the key that sorts first is met first.
      {R"({"name":1,"active":null})", "invalid type: null, expected a boolean"},
      {R"({"name":5})", "invalid type: integer `5`, expected a string"},
      {R"({"name":"a","active":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"count":80.0})", "invalid type: floating point `80.0`, expected i64"},
      {R"({"count":8e1})", "invalid type: floating point `80.0`, expected i64"},
      {R"({"count":80.5})", "invalid type: floating point `80.5`, expected i64"},
      {R"({"count":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"count":18446744073709551616})", "invalid type: floating point `18446744073709552000.0`, expected i64"},
      {R"({"amount":"1"})", "invalid type: string \"1\", expected f64"},
      {R"({"note":[]})", "invalid type: sequence, expected a string"},
      {R"({"note":{}})", "invalid type: map, expected a string"},
      {R"({"name":"q\"uote\\d\n","active":"x\u0001"})", "invalid type: string \"x\\u{1}\", expected a boolean"},
      {R"({"name":true})", "invalid type: boolean `true`, expected a string"},
      {R"({"card":5})", "invalid type: integer `5`, expected struct Card"},
      {R"({"card":{"code":"c","extra":1}})", "unknown field `extra`, expected `code` or `brand`"},
      {R"({"card":["c"]})", "invalid length 1, expected struct Card with 2 elements"},
      // Case and column spellings are other keys: skipped.
      {R"({"Name":"a","NAME":"b"})", "missing field `name`"},
      {"5", "invalid type: integer `5`, expected struct Sample"},
      {"null", "invalid type: null, expected struct Sample"},
      {R"("x")", "invalid type: string \"x\", expected struct Sample"},
      {"true", "invalid type: boolean `true`, expected struct Sample"},
      {"2.5", "invalid type: floating point `2.5`, expected struct Sample"},
      {R"(["n",null,true,1,2])", "invalid length 5, expected struct Sample with 7 elements"},
      {R"(["n",null,true,1,2,null,null,9])", "invalid length 8, expected fewer elements in array"},
      {R"(["n",null,1])", "invalid type: integer `1`, expected a boolean"},
      {"[]", "invalid length 0, expected struct Sample with 7 elements"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error(c.json), c.message) << c.json;
  }
}

TEST(JsonRecordReader, RefusingRecordsNameTheUnknownKeyAndTheKeysTheyKnow) {
  // "name" sorts before "zzz", so its wrong type is met before the unknown key.
  EXPECT_EQ(read_error(R"({"zzz":1,"name":5})", UnknownFields::refuse),
            "invalid type: integer `5`, expected a string");
  // The unknown key is reported at once, ahead of the missing name. Seven known keys are listed
  // after "one of", while Card's two are joined by "or".
  EXPECT_EQ(read_error(R"({"extra":1})", UnknownFields::refuse),
            "unknown field `extra`, expected one of `name`, `note`, `active`, `count`, `amount`, `payload`, `card`");
  EXPECT_EQ(read_error(R"({"extra":1})", UnknownFields::skip), "missing field `name`");
}

TEST(JsonRecordReader, TextIsVisitedInTextOrderWithPositions) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // Columns count the bytes read so far. In {"name":1 the value ends at byte 9, which is the
  // column given. For a wrongly placed array the column is the one before its bracket: 10 in the
  // case where the bracket is byte 11. The last case shows that bytes are counted and not letters:
  // é takes two, so the error is at 26 and not 25.
  const Case cases[] = {
      {"{}", "missing field `name` at line 1 column 2"},
      {"  {\n}", "missing field `name` at line 2 column 1"},
      // Text order: "name" comes after "active" here, so the boolean is met first.
      {R"({"name":1,"active":null})", "invalid type: integer `1`, expected a string at line 1 column 9"},
      {R"({"active":null,"name":1})", "invalid type: null, expected a boolean at line 1 column 14"},
      {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18"},
      {"{\"name\" : [1]}", "invalid type: sequence, expected a string at line 1 column 10"},
      {R"({"count":80.0})", "invalid type: floating point `80.0`, expected i64 at line 1 column 13"},
      {R"({"card":{"code":"c","x":1}})", "unknown field `x`, expected `code` or `brand` at line 1 column 23"},
      {R"(["n",null,true,1,2])", "invalid length 5, expected struct Sample with 7 elements at line 1 column 19"},
      {R"(["n",null,true,1,2,null,null, 9])", "trailing characters at line 1 column 31"},
      {"\"x\"", "invalid type: string \"x\", expected struct Sample at line 1 column 3"},
      {R"({"name":"a"} x)", "trailing characters at line 1 column 14"},
      {R"({"name":"a",)", "EOF while parsing an object at line 1 column 12"},
      {R"({"name":"a",})", "trailing comma at line 1 column 13"},
      {R"({"name" "a"})", "expected `:` at line 1 column 9"},
      {R"({"name":tru})", "expected ident at line 1 column 12"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"name":"é",  "count":"1"})", "invalid type: string \"1\", expected i64 at line 1 column 26"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_text_error(c.text), c.message) << c.text;

  // White space around the value is accepted. A repeated key inside the free-form payload is no
  // error, unlike a repeated field of the record: the last z, 3, wins.
  auto read = sample_reader().from_text(" \n\t{\"name\":\"a\",\"active\":true,\"count\":1,\"amount\":2,\"payload\":"
                                        "{\"z\":1,\"a\":2,\"z\":3}}\r\n");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->payload, nlohmann::json::parse(R"({"a":2,"z":3})"));
}

TEST(JsonRecordReader, PlainValueReaders) {
  auto i64 = [](std::string_view json) {
    // The plain readers work without a record around them; success is turned into text so one
    // comparison serves both outcomes.
    auto read = read_json<std::int64_t>(nlohmann::json::parse(json), read_i64);
    return read ? std::to_string(*read) : read.error();
  };
  EXPECT_EQ(i64("-5"), "-5");
  EXPECT_EQ(i64("\"50\""), "invalid type: string \"50\", expected i64");
  EXPECT_EQ(i64("50.5"), "invalid type: floating point `50.5`, expected i64");

  auto u64 = read_json<std::uint64_t>(nlohmann::json::parse("-1"), read_u64);
  EXPECT_EQ(u64.error(), "invalid value: integer `-1`, expected u64");
  // 70000 is above the 16-bit maximum of 65535. Both ends of the range give a wrong value and not
  // a wrong type, and the message shows the number as it came.
  EXPECT_EQ(read_json<std::uint16_t>(nlohmann::json(70000), read_u16).error(),
            "invalid value: integer `70000`, expected u16");
  EXPECT_EQ(read_json<std::uint16_t>(nlohmann::json(-1), read_u16).error(),
            "invalid value: integer `-1`, expected u16");
  EXPECT_EQ(*read_json<std::uint16_t>(nlohmann::json(65535), read_u16), 65535);
  EXPECT_EQ(read_json<bool>(nlohmann::json(1), read_bool).error(), "invalid type: integer `1`, expected a boolean");

  // Each element picks its own form, so an object and an array can stand in one list.
  auto list = read_json_text<std::vector<Card>>(R"([{"code":"a"},["b","c"]])", array_of(card_reader().reader()));
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].brand, "c");
  // The mismatch is noticed before the opening brace is consumed, hence column 0.
  EXPECT_EQ(read_json_text<std::vector<Card>>("{}", array_of(card_reader().reader())).error(),
            "invalid type: map, expected a sequence at line 1 column 0");
}

TEST(JsonRecordReader, FloatsInMessagesAreWrittenOutWithoutExponent) {
  // A whole number keeps ".0", which sets it apart from an integer in a message; very small and
  // very large values are written with all their zeros.
  EXPECT_EQ(display_float(80.0), "80.0");
  EXPECT_EQ(display_float(0.1), "0.1");
  EXPECT_EQ(display_float(-2.5), "-2.5");
  EXPECT_EQ(display_float(1e-7), "0.0000001");
  EXPECT_EQ(display_float(1e21), "1000000000000000000000.0");
}

// The same field list writes the record: its keys in declaration order,
// every one present, an absent optional (a nested record included) as null.
TEST(RecordReader, TheFieldListAlsoWritesTheRecord) {
  // Each text is already in written form, so reading and writing it must give back the same
  // characters. That covers the escaped control character, the ".0" of a whole amount and the
  // nulls for absent optionals.
  const char* written[] = {
      R"({"name":"a","note":null,"active":true,"count":-3,"amount":10.5,"payload":{"k":[1,null]},"card":null})",
      R"({"name":"","note":"n\u0001","active":false,"count":0,"amount":1.0,"payload":null,"card":{"code":"c","brand":null}})",
  };
  for (const char* text : written) {
    auto record = sample_reader().from_text(text);
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(sample_reader().to_json(*record), text);
  }
  // Read from keys in any order, written in the record's own.
  auto shuffled = sample_reader().from_json(nlohmann::json::parse(
      R"({"card":{"brand":"V","code":"1"},"amount":2,"payload":"p","count":7,"active":false,"note":"x","name":"b"})"));
  ASSERT_TRUE(shuffled) << shuffled.error();
  // The nested record is reordered too, code before brand, and the amount read from 2 is written
  // as 2.0.
  EXPECT_EQ(sample_reader().to_json(*shuffled),
            R"({"name":"b","note":"x","active":false,"count":7,"amount":2.0,"payload":"p","card":{"code":"1","brand":"V"}})");
}

}  // namespace
}  // namespace pdv::text
