#pragma once
// The three ways the snapshot store reads a value of the snapshot JSON. Each
// gives no value when the value is of a kind it does not take.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pdv::database {

// A string unchanged; a 64-bit integer in plain digits; any other number in
// the shortest fixed-notation text that reads back to the same double (no
// exponent, no trailing ".0"). Null, booleans, arrays and objects have none.
std::optional<std::string> text_of_value(const nlohmann::json& value);
// A string only; a number gives no text.
std::optional<std::string> string_only(const nlohmann::json& value);
// An integer within the signed 64-bit range; fractions, exponent forms and
// strings give none.
std::optional<std::int64_t> integer_only(const nlohmann::json& value);

// The member of an object, or nullptr when the value is no object or lacks it.
const nlohmann::json* member_of(const nlohmann::json& value, std::string_view key);

// The shortest text that reads back to the same double, in fixed notation.
std::string fixed_number_text(double value);

}  // namespace pdv::database
