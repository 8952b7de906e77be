/*
 * Builds compact JSON text by appending to one string, either from a whole held value or call by
 * call through JsonWriter. The writer keeps one flag per open array or object, telling whether it
 * is still empty, and a further flag for a key that waits for its value; before_value reads both
 * to decide on a comma. Callers must therefore pair begin and end calls, and follow a key with
 * exactly one value. Strings and doubles go through the same two helpers on either path, so both
 * give the same text.
 */
#include "text/json_record_writer.hpp"

#include "text/hex.hpp"
#include "text/shortest_digits.hpp"

#include <charconv>
#include <cmath>

namespace pdv::text {
namespace {

void append_string(std::string& out, std::string_view value) {
  out.push_back('"');
  for (char c : value) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test below 0x20; as
    // unsigned they are copied unchanged, which keeps UTF-8 whole.
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          append_hex_byte(out, u);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void append_value(std::string& out, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: out += "null"; break;
    case nlohmann::json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case nlohmann::json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case nlohmann::json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case nlohmann::json::value_t::number_float: out += format_double(value.get<double>()); break;
    case nlohmann::json::value_t::string: append_string(out, value.get_ref<const std::string&>()); break;
    case nlohmann::json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value) {
        if (!first) out.push_back(',');
        first = false;
        append_value(out, element);
      }
      out.push_back(']');
      break;
    }
    case nlohmann::json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out.push_back(',');
        first = false;
        append_string(out, key);
        out.push_back(':');
        append_value(out, member);
      }
      out.push_back('}');
      break;
    }
    // Kinds that JSON text cannot express, such as binary, become null so that the output still
    // parses.
    default: out += "null"; break;
  }
}

}  // namespace

std::string format_double(double value) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(value)) return "null";
  const ShortestDigits shortest = shortest_digits(value);
  const int length = static_cast<int>(shortest.digits.size());
  const int point = shortest.point;  // 10^(point-1) <= |value| < 10^point
  // Positional from 1e-5 up to, but not including, 1e16. 0.00001 has point -4 and is written out;
  // 0.000001 has point -5 and becomes 1e-6.
  if ((point > 0 && point <= 16) || (point > -5 && point <= 0)) return positional_text(shortest, ".0");
  std::string out = shortest.negative ? "-" : "";
  out.push_back(shortest.digits[0]);
  if (length > 1) {
    out.push_back('.');
    out += shortest.digits.substr(1);
  }
  out.push_back('e');
  // One digit stands before the decimal point, so the exponent is one less than `point`: 1.5e-7
  // has digits "15" and point -6.
  out += std::to_string(point - 1);
  return out;
}

std::string json_string(std::string_view value) {
  std::string out;
  append_string(out, value);
  return out;
}

std::string write_json(const nlohmann::json& value) {
  std::string out;
  append_value(out, value);
  return out;
}

// Must run before anything is appended for a value or key. A value right after a key takes no
// comma, as the key has already dealt with it; at the top level, with no container open, nothing
// is added either.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_.push_back(',');
    first_.back() = false;
  }
}

void JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  // Pushed after before_value, which has to see the flag of the enclosing container and not that
  // of the new one.
  first_.push_back(true);
}

void JsonWriter::end_object() {
  out_.push_back('}');
  // Brings back the enclosing container's flag, so its next entry gets a comma. Needs an open
  // container, since pop_back on an empty vector is undefined.
  first_.pop_back();
}

void JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  first_.push_back(true);
}

void JsonWriter::end_array() {
  out_.push_back(']');
  first_.pop_back();
}

void JsonWriter::key(std::string_view name) {
  before_value();
  append_string(out_, name);
  out_.push_back(':');
  // Set last: before_value above would otherwise take the key itself for the awaited value and
  // leave out the comma between members.
  after_key_ = true;
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::string(std::string_view value) {
  before_value();
  append_string(out_, value);
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::integer(std::int64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void JsonWriter::number(double value) {
  before_value();
  out_ += format_double(value);
}

void JsonWriter::value(const nlohmann::json& value) {
  before_value();
  append_value(out_, value);
}

// The text is not checked; an empty or malformed piece would spoil the whole document.
void JsonWriter::raw(std::string_view json) {
  before_value();
  out_ += json;
}

}  // namespace pdv::text
