#pragma once
// Reading records (and plain values) from JSON, with the exact messages the
// page and the stored texts rely on.
//
// A record is read from an object (keys exact and case-sensitive) or from an
// array holding every field in declaration order (optional ones as null).
// Nothing is converted between JSON types. Messages:
//   "missing field `{key}`"            first missing required field, declaration order
//   "duplicate field `{key}`"          a key met twice (only text can repeat a key)
//   "unknown field `{key}`, expected one of `a`, `b`"   records that refuse extra keys
//   "invalid type: {found}, expected {expected}"        e.g. expected a string / a boolean / i64
//   "invalid value: integer `{n}`, expected i64"        a whole number out of range
//   "invalid length {n}, expected struct {Record} with {count} elements"
//   "invalid length {n}, expected fewer elements in array"  (from text: "trailing characters")
// Members are visited in the order the value gives them (ascending byte order
// for a parsed argument, text order for stored text); a fault met during that
// visit wins over any missing field. Read from text, every message ends with
// " at line {line} column {column}" (how that is counted: json_text.hpp).
//
// Declaring a record:
//
//   struct LocalSession { std::string tenant_id; ...; std::optional<std::string> last_online_at; };
//
//   const RecordReader<LocalSession>& local_session_reader() {
//     static const RecordReader<LocalSession> reader("LocalSession", UnknownFields::skip, {
//         field("tenantId", &LocalSession::tenant_id),            // std::string: required string
//         ...
//         field("lastOnlineAt", &LocalSession::last_online_at),   // std::optional: may be missing or null
//     });
//     return reader;
//   }
//
//   local_session_reader().from_json(arguments["session"]);   // parsed argument
//   local_session_reader().from_text(stored_text);             // stored text, with positions
//
// Member types read by default: std::string, bool, std::int64_t, std::uint64_t,
// std::uint16_t, double (any number), nlohmann::json (any value, null
// included), std::optional of those, and std::vector of those (a JSON array).
// Give a reader as a third argument for anything else, for instance a nested
// record: field("authorization", &PayerAttempt::authorization,
// optional_of(payer_authorization_reader().reader())). field_or gives a value
// for a key that may be left out.
//
// Plain values (a command's argument): read_json(value, read_i64), or
// read_json_text(text, array_of(record.reader())) for a list in text.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "text/error_flow.hpp"
#include "text/json_record_writer.hpp"
#include "text/json_text.hpp"
#include "text/json_view.hpp"

namespace pdv::text {

template <class T>
using ValueReader = std::function<std::expected<T, ReadFault>(const JsonView&)>;

// "invalid type: {found}, expected {expected}", placed at the value.
ReadFault invalid_type(const JsonView& value, std::string_view expected);
// "invalid value: {found}, expected {expected}", placed at the value.
ReadFault invalid_value(const JsonView& value, std::string_view expected);

std::expected<std::string, ReadFault> read_string(const JsonView& value);   // expected a string
std::expected<bool, ReadFault> read_bool(const JsonView& value);            // expected a boolean
std::expected<std::int64_t, ReadFault> read_i64(const JsonView& value);     // expected i64
std::expected<std::uint64_t, ReadFault> read_u64(const JsonView& value);    // expected u64
std::expected<std::uint16_t, ReadFault> read_u16(const JsonView& value);    // expected u16
std::expected<double, ReadFault> read_f64(const JsonView& value);           // expected f64; integers converted
std::expected<nlohmann::json, ReadFault> read_any(const JsonView& value);   // any value, null included

// null gives no value; anything else goes to the inner reader.
template <class Reader>
auto optional_of(Reader reader) {
  using T = typename std::invoke_result_t<Reader&, const JsonView&>::value_type;
  return ValueReader<std::optional<T>>(
      [reader = std::move(reader)](const JsonView& value) -> std::expected<std::optional<T>, ReadFault> {
        if (value.kind() == JsonView::Kind::null) return std::optional<T>();
        PDV_TAKE(inner, reader(value));
        return std::optional<T>(std::move(*inner));
      });
}

// A JSON array of values, each read by the inner reader.
template <class Reader>
auto array_of(Reader reader) {
  using T = typename std::invoke_result_t<Reader&, const JsonView&>::value_type;
  return ValueReader<std::vector<T>>(
      [reader = std::move(reader)](const JsonView& value) -> std::expected<std::vector<T>, ReadFault> {
        if (value.kind() != JsonView::Kind::array) return std::unexpected(invalid_type(value, "a sequence"));
        std::vector<T> out;
        out.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
          PDV_TAKE(element, reader(value.element(i)));
          out.push_back(std::move(*element));
        }
        return out;
      });
}

// The message of a fault, with the position suffix when read from text.
std::string fault_text(const ReadFault& fault, std::optional<std::string_view> text);

template <class T>
std::expected<T, std::string> read_json(const nlohmann::json& value, const ValueReader<T>& reader) {
  auto read = reader(JsonView(value));
  if (!read) return std::unexpected(fault_text(read.error(), std::nullopt));
  return std::move(*read);
}

// The whole text as one value: white space may surround it; anything else
// after it is "trailing characters".
template <class T>
std::expected<T, std::string> read_json_text(std::string_view text, const ValueReader<T>& reader) {
  auto tree = parse_json_text_tree(text);
  if (!tree) return std::unexpected(fault_text(tree.error(), text));
  auto read = reader(JsonView(*tree));
  if (!read) return std::unexpected(fault_text(read.error(), text));
  return std::move(*read);
}

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
ValueReader<T> default_reader() {
  if constexpr (std::same_as<T, std::string>) {
    return read_string;
  } else if constexpr (std::same_as<T, bool>) {
    return read_bool;
  } else if constexpr (std::same_as<T, std::int64_t>) {
    return read_i64;
  } else if constexpr (std::same_as<T, std::uint64_t>) {
    return read_u64;
  } else if constexpr (std::same_as<T, std::uint16_t>) {
    return read_u16;
  } else if constexpr (std::same_as<T, double>) {
    return read_f64;
  } else if constexpr (std::same_as<T, nlohmann::json>) {
    return read_any;
  } else if constexpr (IsOptional<T>::value) {
    return optional_of(default_reader<typename T::value_type>());
  } else if constexpr (IsVector<T>::value) {
    return array_of(default_reader<typename T::value_type>());
  } else {
    static_assert(IsOptional<T>::value, "no default reader for this member type: pass one");
  }
}

// The parts of a record reader that do not depend on the record's type.
struct RecordShape {
  std::string name;
  bool refuse_unknown = false;
  std::vector<std::string> keys;

  std::optional<std::size_t> find(std::string_view key) const;
  ReadFault unknown_field(std::string_view key, std::optional<std::size_t> at) const;
  ReadFault duplicate_field(std::size_t index, std::optional<std::size_t> at) const;
  ReadFault missing_field(std::size_t index, const JsonView& object) const;
  ReadFault short_array(std::size_t length, const JsonView& array) const;
  ReadFault long_array(const JsonView& array) const;
  ReadFault not_a_record(const JsonView& value) const;
};

}  // namespace detail

enum class UnknownFields { skip, refuse };

template <class Record>
struct FieldRule {
  std::string key;
  std::function<std::expected<void, ReadFault>(Record&, const JsonView&)> read;
  std::function<void(Record&)> when_missing;  // empty: the key is required
  // Writes the member's value (the key is written before it).
  std::function<void(JsonWriter&, const Record&)> write;
};

// Writes a value of a member type the writer knows.
template <class T>
concept WritableValue = requires(JsonWriter& out, const T& value) { out.put(value); };

// Writes a member of type T; a nested record writes itself with the function
// given to `field`.
template <class T>
using ValueWriter = std::function<void(JsonWriter&, const T&)>;

// null for no value; anything else through the inner writer.
template <class T>
ValueWriter<std::optional<T>> optional_writer(ValueWriter<T> inner) {
  return [inner = std::move(inner)](JsonWriter& out, const std::optional<T>& value) {
    if (value) {
      inner(out, *value);
    } else {
      out.null();
    }
  };
}

template <class Record, class T, class Reader>
FieldRule<Record> field(std::string key, T Record::*member, Reader reader, ValueWriter<T> writer = {}) {
  FieldRule<Record> rule;
  rule.key = std::move(key);
  if (writer) {
    rule.write = [member, writer = std::move(writer)](JsonWriter& out, const Record& record) {
      writer(out, record.*member);
    };
  } else if constexpr (WritableValue<T>) {
    rule.write = [member](JsonWriter& out, const Record& record) { out.put(record.*member); };
  }
  rule.read = [member, reader = std::move(reader)](Record& record,
                                                  const JsonView& value) -> std::expected<void, ReadFault> {
    PDV_TAKE(read, reader(value));
    record.*member = std::move(*read);
    return {};
  };
  if constexpr (detail::IsOptional<T>::value) rule.when_missing = [member](Record& record) { record.*member = T(); };
  return rule;
}

template <class Record, class T>
FieldRule<Record> field(std::string key, T Record::*member) {
  return field(std::move(key), member, detail::default_reader<T>());
}

// A field whose key may be left out; it then takes `fallback`.
template <class Record, class T>
FieldRule<Record> field_or(std::string key, T Record::*member, T fallback) {
  FieldRule<Record> rule = field(std::move(key), member);
  rule.when_missing = [member, fallback = std::move(fallback)](Record& record) { record.*member = fallback; };
  return rule;
}

template <class Record>
class RecordReader {
 public:
  RecordReader(std::string name, UnknownFields unknown, std::vector<FieldRule<Record>> fields)
      : fields_(std::move(fields)) {
    shape_.name = std::move(name);
    shape_.refuse_unknown = unknown == UnknownFields::refuse;
    for (const auto& rule : fields_) shape_.keys.push_back(rule.key);
  }

  std::expected<Record, ReadFault> read(const JsonView& value) const {
    Record record{};
    if (value.kind() == JsonView::Kind::object) {
      std::vector<bool> met(fields_.size(), false);
      for (const auto& member : value.members()) {
        auto index = shape_.find(member.key);
        if (!index) {
          if (shape_.refuse_unknown) return std::unexpected(shape_.unknown_field(member.key, member.key_at));
          continue;
        }
        if (met[*index]) return std::unexpected(shape_.duplicate_field(*index, member.key_at));
        PDV_CHECK(fields_[*index].read(record, member.value));
        met[*index] = true;
      }
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (met[i]) continue;
        if (!fields_[i].when_missing) return std::unexpected(shape_.missing_field(i, value));
        fields_[i].when_missing(record);
      }
      return record;
    }
    if (value.kind() == JsonView::Kind::array) {
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (i >= value.size()) return std::unexpected(shape_.short_array(i, value));
        PDV_CHECK(fields_[i].read(record, value.element(i)));
      }
      if (value.size() > fields_.size()) return std::unexpected(shape_.long_array(value));
      return record;
    }
    return std::unexpected(shape_.not_a_record(value));
  }

  // A parsed value (a command argument): members in ascending byte order.
  std::expected<Record, std::string> from_json(const nlohmann::json& value) const {
    return read_json(value, reader());
  }

  // A stored text: members in text order, messages with their position.
  std::expected<Record, std::string> from_text(std::string_view text) const {
    return read_json_text(text, reader());
  }

  // The record as an object with the same keys, in the order of the fields.
  void write(JsonWriter& out, const Record& record) const {
    out.begin_object();
    write_members(out, record);
    out.end_object();
  }

  // Just the members, inside an object the caller has begun: for a record
  // that extends this one with members of its own.
  void write_members(JsonWriter& out, const Record& record) const {
    for (const auto& rule : fields_) {
      out.key(rule.key);
      rule.write(out, record);
    }
  }

  std::string to_json(const Record& record) const {
    JsonWriter out;
    write(out, record);
    return out.take();
  }

  // This record as the writer of a field (a nested record).
  ValueWriter<Record> writer() const {
    return [this](JsonWriter& out, const Record& record) { write(out, record); };
  }

  // This record as the reader of a field or list element. The RecordReader
  // must outlive the returned reader (declare record readers as statics).
  ValueReader<Record> reader() const {
    return [this](const JsonView& value) { return read(value); };
  }

  const std::string& name() const { return shape_.name; }

 private:
  detail::RecordShape shape_;
  std::vector<FieldRule<Record>> fields_;
};

}  // namespace pdv::text
