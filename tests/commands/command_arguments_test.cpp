// Reading a call's arguments by key: every kind, its refusals and their texts.

#include "commands/command_arguments.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace pdv::commands {
namespace {

using nlohmann::json;

json parse(std::string_view text) { return json::parse(text); }

// The lead that the refusals share. reason_of() also uses its length to cut the lead off.
std::string prefix(std::string_view key, std::string_view command) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
}

// Arguments that are no object are reported as a missing key, not as a wrong type. Keys are
// matched with their case, so "Limit" does not serve for "limit".
TEST(CommandArguments, MissingKeyAndNonObjectArgumentsGiveTheMissingKeyText) {
  std::string expected = "invalid args `limit` for command `get_due_sync_events`: command get_due_sync_events "
                         "missing required key limit";
  for (const char* arguments : {"{}", "null", "[50]", "50", "\"limit\"", "{\"Limit\":50}"}) {
    json value = parse(arguments);
    CommandArguments args("get_due_sync_events", value);
    EXPECT_EQ(args.i64("limit").error(), expected) << arguments;
  }
}

// A key that is present with null is not missing: the required kinds name null as the wrong type.
// optional_text() differs and takes it as absent.
TEST(CommandArguments, EveryRequiredKindRefusesNullAsAWrongType) {
  json value = parse(R"({"k":null})");
  CommandArguments args("c", value);
  EXPECT_EQ(args.text("k").error(), prefix("k", "c") + "invalid type: null, expected a string");
  EXPECT_EQ(args.i64("k").error(), prefix("k", "c") + "invalid type: null, expected i64");
  EXPECT_EQ(args.u64("k").error(), prefix("k", "c") + "invalid type: null, expected u64");
  EXPECT_EQ(args.u16("k").error(), prefix("k", "c") + "invalid type: null, expected u16");
  EXPECT_EQ(args.boolean("k").error(), prefix("k", "c") + "invalid type: null, expected a boolean");
}

// Reads "k" as the given kind and returns the refusal without its lead, or "" when the value was
// accepted. A kind other than i64 and u64 is read as u16.
std::string reason_of(std::string_view kind, const json& arguments) {
  CommandArguments args("c", arguments);
  std::string error;
  if (kind == "i64") {
    auto r = args.i64("k");
    if (!r) error = r.error();
  } else if (kind == "u64") {
    auto r = args.u64("k");
    if (!r) error = r.error();
  } else {
    auto r = args.u16("k");
    if (!r) error = r.error();
  }
  return error.empty() ? "" : error.substr(prefix("k", "c").size());
}

// An integer outside the range is an invalid value, anything else an invalid type.
// 9223372036854775808 still parses as an unsigned integer, so i64 calls it an invalid value.
// -9223372036854775809 fits no 64-bit integer, so the JSON parser makes it a double and the
// refusal speaks of floating point, with the rounded digits. 50.0 and 5e1 are refused although
// they are whole, because they are written as floating point.
TEST(CommandArguments, IntegerKindsAcceptTheirRangeAndNameWhatTheyRefuse) {
  struct Case {
    const char* kind;
    const char* value;
    const char* reason;
  };
  const Case cases[] = {
      {"i64", "50", ""},
      {"i64", "-9223372036854775808", ""},
      {"i64", "9223372036854775807", ""},
      {"i64", "9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
      {"i64", "\"50\"", "invalid type: string \"50\", expected i64"},
      {"i64", "50.5", "invalid type: floating point `50.5`, expected i64"},
      {"i64", "50.0", "invalid type: floating point `50.0`, expected i64"},
      {"i64", "5e1", "invalid type: floating point `50.0`, expected i64"},
      {"i64", "-9223372036854775809", "invalid type: floating point `-9223372036854776000.0`, expected i64"},
      {"i64", "true", "invalid type: boolean `true`, expected i64"},
      {"i64", "[1]", "invalid type: sequence, expected i64"},
      {"i64", "{}", "invalid type: map, expected i64"},
      {"u64", "0", ""},
      {"u64", "18446744073709551615", ""},
      {"u64", "-1", "invalid value: integer `-1`, expected u64"},
      {"u64", "18446744073709551616", "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {"u64", "1.5", "invalid type: floating point `1.5`, expected u64"},
      {"u16", "0", ""},
      {"u16", "65535", ""},
      {"u16", "65536", "invalid value: integer `65536`, expected u16"},
      {"u16", "70000", "invalid value: integer `70000`, expected u16"},
      {"u16", "-1", "invalid value: integer `-1`, expected u16"},
      {"u16", "\"58\"", "invalid type: string \"58\", expected u16"},
  };
  for (const Case& c : cases) {
    json arguments = json::object({{"k", parse(c.value)}});
    EXPECT_EQ(reason_of(c.kind, arguments), c.reason) << c.kind << " " << c.value;
  }
}

// The limits of each kind must not pass through a double, which holds 53 bits exactly and would
// round the first two.
TEST(CommandArguments, IntegerValuesComeThroughExactly) {
  json value = parse(R"({"a":-9223372036854775808,"b":18446744073709551615,"c":65535})");
  CommandArguments args("c", value);
  EXPECT_EQ(*args.i64("a"), INT64_MIN);
  EXPECT_EQ(*args.u64("b"), UINT64_MAX);
  EXPECT_EQ(*args.u16("c"), 65535);
}

// Nothing is converted: 1 and "true" are not booleans, and 7 and false are not strings.
TEST(CommandArguments, BooleanAndTextNameWhatTheyRefuse) {
  json value = parse(R"({"one":1,"yes":"true","no":false,"s":"x","n":7})");
  CommandArguments args("set_fullscreen", value);
  EXPECT_EQ(args.boolean("one").error(),
            prefix("one", "set_fullscreen") + "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(args.boolean("yes").error(),
            prefix("yes", "set_fullscreen") + "invalid type: string \"true\", expected a boolean");
  // Reads the value inside the result, since an accepted false must not be confused with a
  // refusal.
  EXPECT_EQ(*args.boolean("no"), false);
  EXPECT_EQ(*args.text("s"), "x");
  EXPECT_EQ(args.text("n").error(), prefix("n", "set_fullscreen") + "invalid type: integer `7`, expected a string");
  EXPECT_EQ(args.text("no").error(),
            prefix("no", "set_fullscreen") + "invalid type: boolean `false`, expected a string");
}

TEST(CommandArguments, StringsInReasonsAreEscaped) {
  // The length 16 is given because the string holds a zero byte, which would otherwise end it. The
  // literal is split after \x01 because the f that follows would be read as part of the
  // hexadecimal escape.
  json value = json::object({{"k", std::string("a\"b\\c\nd\te\x01" "f\x7f" "ã\0z", 16)}});
  CommandArguments args("c", value);
  EXPECT_EQ(args.i64("k").error(),
            prefix("k", "c") + "invalid type: string \"a\\\"b\\\\c\\nd\\te\\u{1}f\\u{7f}ã\\0z\", expected i64");
}

// The outer result tells whether the value was refused, the inner optional whether there was one.
// Null and a missing key both give an empty optional, but a value of another type is still an
// error.
TEST(CommandArguments, OptionalTextTreatsNullAsAbsent) {
  json value = parse(R"({"present":"x","nothing":null,"wrong":5})");
  CommandArguments args("complete_sync_event", value);
  EXPECT_EQ(*args.optional_text("present"), std::optional<std::string>("x"));
  EXPECT_EQ(*args.optional_text("nothing"), std::nullopt);
  EXPECT_EQ(*args.optional_text("absent"), std::nullopt);
  EXPECT_EQ(args.optional_text("wrong").error(),
            prefix("wrong", "complete_sync_event") + "invalid type: integer `5`, expected a string");
  json not_object = parse("[1,2]");
  // Arguments that are no object count as having no keys, so an optional one is simply absent.
  EXPECT_EQ(*CommandArguments("c", not_object).optional_text("error"), std::nullopt);
}

// A bytes body has no keys at all. An optional argument is refused as well and not taken as
// absent, so a caller that sent its arguments in the wrong form is told so.
TEST(CommandArguments, ARawBytesBodyRefusesEveryKeyOptionalOnesIncluded) {
  json bytes = json::binary({1, 2, 3});
  CommandArguments args("append_local_log", bytes);
  std::string expected = prefix("contextJson", "append_local_log") +
                         "command append_local_log expected a value for key contextJson but the IPC call used a "
                         "bytes payload";
  EXPECT_EQ(args.optional_text("contextJson").error(), expected);
  EXPECT_EQ(args.text("level").error(),
            prefix("level", "append_local_log") +
                "command append_local_log expected a value for key level but the IPC call used a bytes payload");
}

// A record for the reader tests: name is required, while count may be left out of an object.
struct Pair {
  std::string name;
  std::optional<std::int64_t> count;
};

const text::RecordReader<Pair>& pair_reader() {
  // Built once and kept, so the returned reference stays valid. The order of the fields is also
  // the order of the elements when a record arrives as an array.
  static const text::RecordReader<Pair> reader("Pair", text::UnknownFields::skip,
                                               {text::field("name", &Pair::name), text::field("count", &Pair::count)});
  return reader;
}

// As an object, the record may omit count and carry an unknown key, which is skipped. As an array
// it needs both elements: ["c"] is refused with length 1 although count is optional.
TEST(CommandArguments, RecordsAreObjectsOrArraysAndCarryTheReadersReason) {
  json value = parse(R"({"object":{"name":"a","extra":1},"array":["b",2],"short":["c"],"bad":{"count":1},
                         "wrong":5})");
  CommandArguments args("save_local_session", value);
  EXPECT_EQ(args.record("object", pair_reader())->name, "a");
  auto from_array = args.record("array", pair_reader());
  EXPECT_EQ(from_array->name, "b");
  EXPECT_EQ(from_array->count, 2);
  EXPECT_EQ(args.record("short", pair_reader()).error(),
            prefix("short", "save_local_session") + "invalid length 1, expected struct Pair with 2 elements");
  // The reader's reason follows the argument's own lead, so the message names both the argument
  // and the field inside it.
  EXPECT_EQ(args.record("bad", pair_reader()).error(), prefix("bad", "save_local_session") + "missing field `name`");
  EXPECT_EQ(args.record("wrong", pair_reader()).error(),
            prefix("wrong", "save_local_session") + "invalid type: integer `5`, expected struct Pair");
  EXPECT_EQ(args.record("session", pair_reader()).error(),
            prefix("session", "save_local_session") + "command save_local_session missing required key session");
}

}  // namespace
}  // namespace pdv::commands
