#pragma once
// One JSON value as a record reader sees it: either a parsed value (a command
// argument; object members come in ascending byte order of their keys, each
// key once) or a node of a stored text (members in text order, repeats kept,
// with positions for the messages).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "text/json_text.hpp"

namespace pdv::text {

class JsonView {
 public:
  using Kind = TextNode::Kind;

  explicit JsonView(const nlohmann::json& value) : parsed_(&value) {}
  explicit JsonView(const TextNode& node) : node_(&node) {}

  Kind kind() const;
  bool from_text() const { return node_ != nullptr; }

  bool boolean() const;
  std::int64_t negative_integer() const;   // kind negative_integer
  std::uint64_t unsigned_integer() const;  // kind unsigned_integer
  double floating() const;                 // kind floating
  const std::string& string() const;

  std::size_t size() const;  // elements of an array
  JsonView element(std::size_t index) const;

  std::vector<struct JsonMember> members() const;

  // Where a fault about this value is reported (text only): after a scalar's
  // last byte, before an array or object.
  std::optional<std::size_t> fault_at() const;
  // Just past the closing bracket or brace (text only).
  std::optional<std::size_t> end_at() const;
  // Offset of the value's first byte (text only).
  std::optional<std::size_t> begin_at() const;

  // The value as a held JSON value (objects ordered by key, last repeat kept).
  nlohmann::json to_json() const;

 private:
  const nlohmann::json* parsed_ = nullptr;
  const TextNode* node_ = nullptr;
};

struct JsonMember {
  std::string_view key;
  std::optional<std::size_t> key_at;  // text only: where a fault about the key is reported
  JsonView value;
};

// How a refused value is named in "invalid type: {found}, expected ...":
// null; boolean `true`; integer `5`; floating point `80.0`; string "x";
// sequence; map.
std::string describe_found(const JsonView& value);

// A double as a message shows it: every digit of its shortest form written
// out without exponent, with ".0" when that has no decimal point.
std::string display_float(double value);

// A string as a message shows it: in double quotes, with backslash escapes for
// quotes, backslashes and control characters.
std::string display_string(std::string_view value);

}  // namespace pdv::text
