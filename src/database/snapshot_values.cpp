/*
 * Turns JSON values into optional C++ values by their stored kind, so an unsuitable kind yields no
 * value instead of the library's type exception. Nothing is shared between calls; the readers
 * return copies, and only member_of hands back a pointer into its input.
 */
#include "database/snapshot_values.hpp"

#include "text/shortest_digits.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <string_view>

namespace pdv::database {

// The shortest digits that read back to the same double, laid out without an
// exponent: 1e2 gives 100, 1.5e-7 gives 0.00000015, and a large integer keeps
// only its significant digits (2^64 gives 18446744073709552000).
std::string fixed_number_text(double value) { return text::positional_text(text::shortest_digits(value), ""); }

std::optional<std::string> text_of_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return value.get_ref<const std::string&>();
    case nlohmann::json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      // Above 2^63 - 1 the number goes through a double and loses digits: 18446744073709551615
      // becomes 18446744073709552000.
      if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::to_string(number);
      return fixed_number_text(static_cast<double>(number));
    }
    case nlohmann::json::value_t::number_float:
      return fixed_number_text(value.get<double>());
    default:
      return std::nullopt;
  }
}

std::optional<std::string> string_only(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get_ref<const std::string&>();
}

std::optional<std::int64_t> integer_only(const nlohmann::json& value) {
  // is_number_integer() is true for unsigned values too, so they are excluded here and
  // range-checked below; 2^63 would otherwise wrap to a negative number.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(number);
    }
  }
  // A whole number stored as a float, such as 12.0, also ends here, though text_of_value gives
  // "12" for it.
  return std::nullopt;
}

const nlohmann::json* member_of(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(key);
  if (found == value.end()) return nullptr;
  // Points into `value`, so it must not outlive it; a member holding JSON null still gives a
  // non-null pointer.
  return &*found;
}

}  // namespace pdv::database
