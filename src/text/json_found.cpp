/*
 * Describes a JSON value in a short phrase chosen by its type. Scalars show their value, with
 * helpers formatting floats and quoting strings, while arrays and objects are named by kind only,
 * so their contents are never walked.
 */
#include "text/json_found.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace pdv::text {
namespace {

std::string unicode_escape(unsigned char code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u{%x}", code);
  return buffer;
}

}  // namespace

std::string float_reason_text(double value) {
  // Handled first, since these have no digits and would otherwise get ".0" appended below.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Fixed notation never uses an exponent, so the largest doubles take 309 digits, which fit here.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string out(buffer, ec == std::errc() ? end : buffer);
  // Keeps a whole float distinct from an integer: 3 is written "3.0".
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string quoted_reason_text(std::string_view value) {
  std::string out = "\"";
  for (std::size_t i = 0; i < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    // Each continue moves on to the next byte, skipping the control-character tests below; only
    // the default case reaches them.
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      out += unicode_escape(c);
    } else if (c == 0xC2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(value[i + 1]) <= 0x9F) {
      // U+0080..U+009F, the second block of control characters.
      out += unicode_escape(static_cast<unsigned char>(value[i + 1]));
      ++i;
    } else {
      // Other bytes, including the rest of multi-byte UTF-8, are copied unchanged.
      out.push_back(static_cast<char>(c));
    }
  }
  out += '"';
  return out;
}

std::string describe_json_value(const nlohmann::json& value) {
  using nlohmann::json;
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    // Read as unsigned so that values above the signed 64-bit maximum do not turn negative.
    case json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float: return "floating point `" + float_reason_text(value.get<double>()) + "`";
    case json::value_t::string: return "string " + quoted_reason_text(value.get_ref<const std::string&>());
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    case json::value_t::binary: return "byte array";
    case json::value_t::discarded: return "unit value";
  }
  return "unit value";
}

}  // namespace pdv::text
