/*
 * One encoder and one decoder serve both forms, and the public functions only choose the alphabet
 * and whether padding is used. The decoder checks symbols, padding and length before it produces a
 * byte, and checks the unused low bits after the last one. No state is kept between calls.
 */
#include "text/base64.hpp"

#include <array>

namespace pdv::text {
namespace {

constexpr std::string_view kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The alphabet must hold 64 characters, as each six-bit value indexes it directly.
std::string encode(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad) {
  std::string out;
  // Rounds up to whole groups: 4 bytes reserve 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Three bytes make 24 bits, cut into four symbols: "Man" is 0x4D616E, giving 19, 22, 5, 46, or
  // "TWFu".
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out.push_back(alphabet[(group >> 18) & 0x3F]);
    out.push_back(alphabet[(group >> 12) & 0x3F]);
    out.push_back(alphabet[(group >> 6) & 0x3F]);
    out.push_back(alphabet[group & 0x3F]);
  }
  std::size_t rest = bytes.size() - i;
  // One byte left fills two symbols, the low four bits of the second being zero: "M" gives "TQ==",
  // or "TQ" unpadded.
  if (rest == 1) {
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    out.push_back(alphabet[(group >> 18) & 0x3F]);
    out.push_back(alphabet[(group >> 12) & 0x3F]);
    if (pad) out += "==";
  } else if (rest == 2) {
    // Two bytes left fill three symbols with two zero bits at the end: "Ma" gives "TWE=".
    std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
    out.push_back(alphabet[(group >> 18) & 0x3F]);
    out.push_back(alphabet[(group >> 12) & 0x3F]);
    out.push_back(alphabet[(group >> 6) & 0x3F]);
    if (pad) out.push_back('=');
  }
  return out;
}

std::array<int, 256> decode_table(std::string_view alphabet) {
  std::array<int, 256> table{};
  table.fill(-1);
  // The cast keeps the index within 0 to 255 where char is signed.
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  return table;
}

std::string invalid_symbol(std::size_t offset, unsigned char byte) {
  return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

std::expected<std::vector<std::uint8_t>, std::string> decode(std::string_view text, std::string_view alphabet,
                                                             bool padded) {
  const auto table = decode_table(alphabet);
  // The data symbols end where the padding starts.
  std::size_t data = text.find('=');
  if (data == std::string_view::npos) data = text.size();
  for (std::size_t i = 0; i < data; ++i) {
    if (table[static_cast<unsigned char>(text[i])] < 0) return std::unexpected(invalid_symbol(i, text[i]));
  }
  // After the first "=" only more of them may follow, so "TQ=x" is refused at offset 3.
  for (std::size_t i = data; i < text.size(); ++i) {
    if (text[i] != '=') return std::unexpected(invalid_symbol(i, text[i]));
  }
  const std::size_t padding = text.size() - data;
  if (data % 4 == 1) return std::unexpected("Invalid input length: " + std::to_string(text.size()));
  if (padded) {
    // Two data symbols past a whole group need two "=", three need one; the outer remainder turns
    // 4 into 0 for whole groups.
    if (padding != (4 - data % 4) % 4) return std::unexpected(std::string("Invalid padding"));
  } else if (padding != 0) {
    return std::unexpected(std::string("Invalid padding"));
  }

  std::vector<std::uint8_t> out;
  out.reserve(data / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < data; ++i) {
    // Old bits are never cleared; they shift out at the top, and count tells how many low bits are
    // still unread.
    bits = (bits << 6) | static_cast<std::uint32_t>(table[static_cast<unsigned char>(text[i])]);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
    }
  }
  // 2 or 4 bits are left over after a final group of 2 or 3 symbols; they
  // must be zero, or two texts would decode to the same bytes.
  if (count > 0 && (bits & ((1u << count) - 1)) != 0) {
    // "TR==" ends here: R is 17, its low four bits are 0001, and the error names byte 82 at offset
    // 1. A nonzero count means at least one symbol was read, so data - 1 is valid.
    return std::unexpected("Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[data - 1])) +
                           ", offset " + std::to_string(data - 1) + ".");
  }
  return out;
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) { return encode(bytes, kStandard, true); }

std::string base64_encode(std::string_view bytes) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text) {
  return decode(text, kStandard, true);
}

std::string base64url_encode_unpadded(std::span<const std::uint8_t> bytes) { return encode(bytes, kUrlSafe, false); }

std::expected<std::vector<std::uint8_t>, std::string> base64url_decode_unpadded(std::string_view text) {
  return decode(text, kUrlSafe, false);
}

}  // namespace pdv::text
