#pragma once
// Hexadecimal digits: written lower-case, except in percent escapes, read in
// either case. Every layer that writes or reads hex (keys, tokens, JSON
// escapes, URL hosts and paths, the vault's file names) goes through these,
// so one table of digits serves them all.

#include <cstdint>
#include <span>
#include <string>

namespace pdv::text {

enum class HexCase { lower, upper };

// The digit of a value from 0 to 15, lower-case unless asked otherwise.
inline char hex_digit(unsigned value, HexCase letters = HexCase::lower) {
  static constexpr char kDigits[] = "0123456789abcdef0123456789ABCDEF";
  return kDigits[(value & 0xF) | (letters == HexCase::upper ? 0x10 : 0)];
}

// Appends the byte as two digits ("0a" for 10, "0A" in upper case).
inline void append_hex_byte(std::string& out, std::uint8_t byte, HexCase letters = HexCase::lower) {
  out.push_back(hex_digit(byte >> 4, letters));
  out.push_back(hex_digit(byte, letters));
}

// Appends the byte as a percent escape ("%2F" for '/'). Escapes are written
// upper-case, the form URLs are normalised to; the vault's file names are
// made of them too, so a secret stored once is found under the same name.
inline void append_percent_escape(std::string& out, std::uint8_t byte) {
  out.push_back('%');
  append_hex_byte(out, byte, HexCase::upper);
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
