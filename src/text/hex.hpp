#pragma once
// Hexadecimal digits: written lower-case, read in either case. Every layer
// that writes or reads hex (keys, tokens, JSON escapes, URL hosts) goes
// through these, so one table of digits serves them all.

#include <cstdint>
#include <span>
#include <string>

namespace pdv::text {

// The lower-case digit of a value from 0 to 15.
inline char hex_digit(unsigned value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return kDigits[value & 0xF];
}

// Appends the byte as two lower-case digits ("0a" for 10).
inline void append_hex_byte(std::string& out, std::uint8_t byte) {
  out.push_back(hex_digit(byte >> 4));
  out.push_back(hex_digit(byte));
}

// The value of a digit of either case, or -1 for a byte that is not one.
inline int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline std::string to_hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) append_hex_byte(out, b);
  return out;
}

}  // namespace pdv::text
