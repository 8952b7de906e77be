#pragma once
// JSON read from a stored text (a saved payload, a child process's output),
// kept as a tree that remembers the order of object members as written, keys
// given twice included, and where each value stands in the text.
//
// Positions. A fault in a text is reported with " at line {line} column
// {column}". Lines count from 1. The column is the number of bytes from the
// start of that line up to and including the last byte the reader had taken
// when it found the fault, so it is the 1-based column of that byte:
//   - a wrong scalar ("80.0", null, "x") names its last byte;
//   - an array or object of the wrong kind names the byte just before it;
//   - an unknown or repeated key names its closing quote (or the white space
//     after it);
//   - a missing field names the object's closing brace, a short array its
//     closing bracket;
//   - a fault found by looking at a byte without taking it (trailing
//     characters, a missing comma) names that byte.
// Columns count bytes, not characters, so a line with non-ASCII text before
// the fault gives a larger column than its character count.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pdv::text {

// A reader's fault: its message, and for text input the offset whose line and
// column are reported (see position_of_offset).
struct ReadFault {
  std::string message;
  std::optional<std::size_t> at;
};

struct TextMember;

struct TextNode {
  enum class Kind { null, boolean, negative_integer, unsigned_integer, floating, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::int64_t negative_integer = 0;   // below zero
  std::uint64_t unsigned_integer = 0;  // zero or above
  double floating = 0;
  std::string string;
  std::vector<TextNode> elements;
  std::vector<TextMember> members;  // in text order, repeats kept
  std::size_t begin = 0;            // offset of the value's first byte
  std::size_t end = 0;              // offset just past its last byte
};

struct TextMember {
  std::string key;
  std::size_t key_end = 0;  // just past the key's closing quote and the white space after it
  TextNode value;
};

// Arrays and objects nested this deep fail with "recursion limit exceeded".
inline constexpr int kMaxJsonDepth = 128;

// The whole text as one JSON value; white space (space, tab, CR, LF) may
// surround it, anything else after it is "trailing characters".
std::expected<TextNode, ReadFault> parse_json_text_tree(std::string_view text);

// " at line {line} column {column}" for an offset into the text.
std::string position_suffix(std::string_view text, std::size_t at);

// A text parsed into a held JSON value (objects ordered by key, a repeated
// key keeping its last value); failures carry the position suffix.
std::expected<nlohmann::json, std::string> parse_json_text(std::string_view text);

nlohmann::json text_node_to_json(const TextNode& node);

}  // namespace pdv::text
