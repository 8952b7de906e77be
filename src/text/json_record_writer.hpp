#pragma once
// Writing records as compact JSON: members in the order the writer is given
// them (a record's declaration order), every key present, an absent optional
// value as null, no blanks or line breaks. Strings carry only the escapes
// JSON needs ("\"", "\\", and \b \t \n \f \r or \u00xx for control
// characters); everything else, non-ASCII included, goes out as it is.
// Held JSON values (nlohmann::json) go out with their object keys in
// ascending byte order; doubles in the shortest form that reads back as the
// same value, a whole number keeping its ".0" (10.50 -> 10.5, 10.0 -> 10.0);
// a double that is not finite is written as null.
//
//   JsonWriter out;
//   out.begin_object();
//   out.member("tenantId", session.tenant_id);
//   out.member("lastOnlineAt", session.last_online_at);   // std::optional: null when absent
//   out.end_object();
//   return out.take();

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pdv::text {

class JsonWriter {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);

  void null();
  void string(std::string_view value);
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void number(double value);
  void value(const nlohmann::json& value);
  // Text that already is one JSON value (a record written by its own writer).
  void raw(std::string_view json);

  // One value of a member type: text, boolean, integer, double, held JSON,
  // or an optional of text, integer or double (null when absent).
  void put(std::string_view value) { string(value); }
  void put(const std::string& value) { string(value); }
  void put(const char* value) { string(value); }
  void put(bool value) { boolean(value); }
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  void put(T value) {
    if constexpr (std::is_signed_v<T>) {
      integer(static_cast<std::int64_t>(value));
    } else {
      unsigned_integer(static_cast<std::uint64_t>(value));
    }
  }
  void put(double value) { number(value); }
  void put(const nlohmann::json& value) { this->value(value); }
  void put(const std::optional<std::string>& value) { value ? string(*value) : null(); }
  void put(const std::optional<std::int64_t>& value) { value ? integer(*value) : null(); }
  void put(const std::optional<double>& value) { value ? number(*value) : null(); }

  // key, then the value.
  template <class T>
  void member(std::string_view name, const T& value)
    requires requires(JsonWriter& out) { out.put(value); }
  {
    key(name);
    put(value);
  }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();

  std::string out_;
  std::vector<bool> first_;  // one per open array or object
  bool after_key_ = false;
};

// A held JSON value as compact text, object keys in ascending byte order.
std::string write_json(const nlohmann::json& value);

// A JSON string literal of the text.
std::string json_string(std::string_view value);

// The shortest decimal form that reads back as the same double; a whole
// number keeps ".0"; large and small magnitudes use an exponent (1e300,
// 1.5e-7).
std::string format_double(double value);

}  // namespace pdv::text
