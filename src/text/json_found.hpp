#pragma once
// How a refused JSON value is named in a reason text ("invalid type: {found},
// expected ..."): null, boolean `true`, integer `-1`, floating point `50.5`,
// string "a\"b", sequence, map.

#include <string>

#include <nlohmann/json.hpp>

namespace pdv::text {

std::string describe_json_value(const nlohmann::json& value);

// A floating-point number as such reasons print it: the shortest text that
// reads back as the same number, never with an exponent, always with a
// decimal point (50.0, 50.5, 18446744073709551616.0).
std::string float_reason_text(double value);

// A string in double quotes, with backslash escapes for quotes, backslashes
// and control characters.
std::string quoted_reason_text(std::string_view value);

}  // namespace pdv::text
