#pragma once
// The checks a DANFC-e passes before it is sent to a printer: the queue name,
// the sizes of both files, their base64, their types and the image's size.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace pdv::fiscal_print {

inline constexpr std::size_t kMaxPrinterNameBytes = 512;
inline constexpr std::size_t kMaxPdfBase64Bytes = 3'145'728;
inline constexpr std::size_t kMaxPngBase64Bytes = 12'582'912;

struct DanfceImage {
  std::vector<std::uint8_t> png;
  std::uint32_t width = 0;   // from the IHDR chunk, pixels
  std::uint32_t height = 0;
};

// The PNG to print, or the message of the first check that fails. The PDF is
// checked but not kept: only the image is printed.
std::expected<DanfceImage, std::string> check_danfce_document(std::string_view printer_name,
                                                              std::string_view pdf_base64,
                                                              std::string_view png_base64);

}  // namespace pdv::fiscal_print
