#pragma once
// The shortest decimal digits that read back as the same double, and the
// plain positional layout of them. The JSON writer, the readers' {found}
// texts and the snapshot's number texts all start from these digits.

#include <string>

namespace pdv::text {

struct ShortestDigits {
  bool negative = false;
  std::string digits;  // d1 d2 ... dn, no leading or trailing zeros (but "0" for zero)
  int point = 0;       // the value is 0.d1d2...dn x 10^point: `point` digits stand before the decimal point
};

// Meant for finite values; inf and nan come back as their own text.
ShortestDigits shortest_digits(double value);

// Sign, then the digits without an exponent: 100 for 1e2, 0.00000015 for
// 1.5e-7; `whole_suffix` follows a value with no fraction (".0" or "").
std::string positional_text(const ShortestDigits& shortest, const char* whole_suffix);

}  // namespace pdv::text
