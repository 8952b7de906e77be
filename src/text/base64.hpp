#pragma once
// Base64 (RFC 4648) in the two forms the terminal uses, with strict decoding:
// - standard alphabet with "=" padding, which must be present and canonical;
// - URL-safe alphabet ("-" and "_") without padding.
// Decoding refuses white space, any byte outside the alphabet, padding where
// the form has none, a length that leaves six lone bits, and a last
// character whose unused low bits are not zero.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pdv::text {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);
std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text);

std::string base64url_encode_unpadded(std::span<const std::uint8_t> bytes);
std::expected<std::vector<std::uint8_t>, std::string> base64url_decode_unpadded(std::string_view text);

}  // namespace pdv::text
