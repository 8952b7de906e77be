#pragma once
// Small DANFC-e files for the tests: a PNG header of any size, a PDF stub.

#include <cstdint>
#include <string>
#include <vector>

#include "text/base64.hpp"

namespace pdv::testing {

// Signature, IHDR length and type, width, height, then zeros up to `size`.
inline std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height, std::size_t size = 33) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  png.resize(std::max(size, png.size()), 0);
  return png;
}

inline std::string png_base64(std::uint32_t width, std::uint32_t height) {
  return text::base64_encode(png_header(width, height));
}

inline std::string pdf_base64() { return text::base64_encode(std::string_view("%PDF-1.7\n%%EOF\n")); }

}  // namespace pdv::testing
