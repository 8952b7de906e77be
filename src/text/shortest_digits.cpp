/*
 * Splits a double into sign, shortest digits and decimal point by reading back the scientific text
 * of std::to_chars, then lays the parts out without an exponent. The sign is taken from the text,
 * so -0.0 keeps it.
 */
#include "text/shortest_digits.hpp"

#include <charconv>
#include <string_view>

namespace pdv::text {

ShortestDigits shortest_digits(double value) {
  char buffer[64];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
  ShortestDigits result;
  if (scientific.front() == '-') {
    result.negative = true;
    scientific.remove_prefix(1);
  }
  const std::size_t e = scientific.find('e');
  if (e == std::string_view::npos) {  // inf or nan: kept as their own text
    result.digits = std::string(scientific);
    result.point = static_cast<int>(result.digits.size());
    return result;
  }
  for (char c : scientific.substr(0, e)) {
    if (c != '.') result.digits.push_back(c);
  }
  int exponent = 0;
  // std::from_chars accepts a minus but no plus, so the plus is stepped over.
  const char* exponent_start = scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1);
  std::from_chars(exponent_start, scientific.data() + scientific.size(), exponent);
  // 1.5e-07 has one digit before its point, so exponent -7 gives digits "15" and point -6.
  result.point = exponent + 1;
  return result;
}

std::string positional_text(const ShortestDigits& shortest, const char* whole_suffix) {
  const std::string& digits = shortest.digits;
  const int point = shortest.point;
  std::string out = shortest.negative ? "-" : "";
  // Digits "125" give 0.0125 with point -1, 12.5 with point 2, and 12500 plus the suffix with
  // point 5.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += whole_suffix;
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace pdv::text
