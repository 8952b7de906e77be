/*
 * Turns single JSON values into C++ scalars and builds the faults that scalar and record reading
 * report. A scalar function looks at the view's kind first and touches the matching accessor only
 * after that, so a value of another kind ends in a fault instead of a conversion. RecordShape
 * words the faults of a whole record; its indexes are positions in `keys`, which RecordReader
 * fills in the same order as its field rules. A fault holds a bare message and an optional byte
 * offset until fault_text joins the two at the very end.
 */
#include "text/json_record_reader.hpp"

#include <limits>

namespace pdv::text {

ReadFault invalid_type(const JsonView& value, std::string_view expected) {
  return {"invalid type: " + describe_found(value) + ", expected " + std::string(expected), value.fault_at()};
}

ReadFault invalid_value(const JsonView& value, std::string_view expected) {
  return {"invalid value: " + describe_found(value) + ", expected " + std::string(expected), value.fault_at()};
}

std::expected<std::string, ReadFault> read_string(const JsonView& value) {
  if (value.kind() != JsonView::Kind::string) return std::unexpected(invalid_type(value, "a string"));
  return value.string();
}

std::expected<bool, ReadFault> read_bool(const JsonView& value) {
  if (value.kind() != JsonView::Kind::boolean) return std::unexpected(invalid_type(value, "a boolean"));
  return value.boolean();
}

std::expected<std::int64_t, ReadFault> read_i64(const JsonView& value) {
  switch (value.kind()) {
    case JsonView::Kind::negative_integer: return value.negative_integer();
    case JsonView::Kind::unsigned_integer:
      // Compared as unsigned, before the cast: 9223372036854775807 passes, while
      // 9223372036854775808 would turn negative if it were cast first.
      if (value.unsigned_integer() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::unexpected(invalid_value(value, "i64"));
      }
      return static_cast<std::int64_t>(value.unsigned_integer());
    default: return std::unexpected(invalid_type(value, "i64"));
  }
}

std::expected<std::uint64_t, ReadFault> read_u64(const JsonView& value) {
  switch (value.kind()) {
    case JsonView::Kind::unsigned_integer: return value.unsigned_integer();
    // A negative whole number has the right type but lies out of range, hence "invalid value".
    // 50.5 takes the default branch and is an "invalid type".
    case JsonView::Kind::negative_integer: return std::unexpected(invalid_value(value, "u64"));
    default: return std::unexpected(invalid_type(value, "u64"));
  }
}

std::expected<std::uint16_t, ReadFault> read_u16(const JsonView& value) {
  switch (value.kind()) {
    case JsonView::Kind::unsigned_integer:
      if (value.unsigned_integer() > std::numeric_limits<std::uint16_t>::max()) {
        return std::unexpected(invalid_value(value, "u16"));
      }
      return static_cast<std::uint16_t>(value.unsigned_integer());
    case JsonView::Kind::negative_integer: return std::unexpected(invalid_value(value, "u16"));
    default: return std::unexpected(invalid_type(value, "u16"));
  }
}

std::expected<double, ReadFault> read_f64(const JsonView& value) {
  switch (value.kind()) {
    case JsonView::Kind::floating: return value.floating();
    // Whole numbers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992.
    case JsonView::Kind::unsigned_integer: return static_cast<double>(value.unsigned_integer());
    case JsonView::Kind::negative_integer: return static_cast<double>(value.negative_integer());
    default: return std::unexpected(invalid_type(value, "f64"));
  }
}

std::expected<nlohmann::json, ReadFault> read_any(const JsonView& value) { return value.to_json(); }

std::string fault_text(const ReadFault& fault, std::optional<std::string_view> text) {
  if (!text) return fault.message;
  return fault.message + position_suffix(*text, fault.at.value_or(0));
}

namespace detail {

// The index found here also selects the rule in RecordReader's field list, so `keys` must keep the
// order of that list.
std::optional<std::size_t> RecordShape::find(std::string_view key) const {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return i;
  }
  return std::nullopt;
}

ReadFault RecordShape::unknown_field(std::string_view key, std::optional<std::size_t> at) const {
  std::string message = "unknown field `" + std::string(key) + "`, ";
  if (keys.empty()) {
    message += "there are no fields";
  } else if (keys.size() == 1) {
    message += "expected `" + keys[0] + "`";
  } else if (keys.size() == 2) {
    message += "expected `" + keys[0] + "` or `" + keys[1] + "`";
  } else {
    message += "expected one of ";
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i > 0) message += ", ";
      message += "`" + keys[i] + "`";
    }
  }
  return {std::move(message), at};
}

ReadFault RecordShape::duplicate_field(std::size_t index, std::optional<std::size_t> at) const {
  return {"duplicate field `" + keys[index] + "`", at};
}

ReadFault RecordShape::missing_field(std::size_t index, const JsonView& object) const {
  // Placed at the end of the object, since only there is it certain that the key does not come.
  return {"missing field `" + keys[index] + "`", object.end_at()};
}

// `length` is the index of the first field without an element, which equals the array's size: two
// elements for three fields give "invalid length 2".
ReadFault RecordShape::short_array(std::size_t length, const JsonView& array) const {
  return {"invalid length " + std::to_string(length) + ", expected struct " + name + " with " +
              std::to_string(keys.size()) + (keys.size() == 1 ? " element" : " elements"),
          array.end_at()};
}

// Call only when the array has more elements than there are keys, because element(keys.size())
// must exist. With three keys and five elements the fault lies one byte past the start of element
// 3.
ReadFault RecordShape::long_array(const JsonView& array) const {
  // A text is read as it streams: the first element past the record's last
  // field is met as trailing text.
  if (array.from_text()) return {"trailing characters", *array.element(keys.size()).begin_at() + 1};
  return {"invalid length " + std::to_string(array.size()) + ", expected fewer elements in array", std::nullopt};
}

ReadFault RecordShape::not_a_record(const JsonView& value) const { return invalid_type(value, "struct " + name); }

}  // namespace detail
}  // namespace pdv::text
