/*
 * Turns the two base64 texts of a fiscal receipt into a PNG ready to print, or into the message of
 * the first check that fails. Cheap checks on the name and text lengths come before decoding, and
 * the file signatures are checked before any header field is read. Both files must pass, although
 * the decoded PDF is then dropped.
 */
#include "fiscal_print/danfce_document.hpp"

#include <algorithm>
#include <array>

#include "text/base64.hpp"
#include "text/unicode.hpp"

namespace pdv::fiscal_print {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::string_view kPdfSignature = "%PDF-";
// Signature, chunk length and type, then the IHDR width and height.
constexpr std::size_t kPngHeaderBytes = 24;

bool printer_name_acceptable(std::string_view name) {
  // The limit counts bytes of the untrimmed name, and an embedded NUL is refused anywhere in it.
  return !text::trim_white_space(name).empty() && name.size() <= kMaxPrinterNameBytes &&
         name.find('\0') == std::string_view::npos;
}

std::uint32_t big_endian_u32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // Bytes are widened before shifting, as a plain byte would become a signed int and could
  // overflow at 24 bits. 00 00 02 58 gives 600. The caller must ensure that at + 3 lies inside the
  // vector.
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

bool is_pdf(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= kPdfSignature.size() && std::equal(kPdfSignature.begin(), kPdfSignature.end(), bytes.begin());
}

bool is_png(const std::vector<std::uint8_t>& bytes) {
  // Requiring 24 bytes here is what allows the width at 16 to 19 and the height at 20 to 23 to be
  // read later without further checks.
  return bytes.size() >= kPngHeaderBytes && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

}  // namespace

std::expected<DanfceImage, std::string> check_danfce_document(std::string_view printer_name,
                                                              std::string_view pdf_base64,
                                                              std::string_view png_base64) {
  if (!printer_name_acceptable(printer_name)) return std::unexpected("Selecione uma impressora instalada");
  // These limits apply to the encoded text, so oversized input is turned away before memory is
  // spent on decoding it.
  if (pdf_base64.size() > kMaxPdfBase64Bytes || png_base64.size() > kMaxPngBase64Bytes) {
    return std::unexpected("Documento fiscal excede o limite de impressão");
  }
  auto pdf = text::base64_decode(pdf_base64);
  if (!pdf) return std::unexpected("PDF fiscal inválido");
  auto png = text::base64_decode(png_base64);
  if (!png) return std::unexpected("Imagem fiscal inválida");
  if (!is_pdf(*pdf) || !is_png(*png)) return std::unexpected("Formato do documento fiscal inválido");

  DanfceImage image;
  // The chunk type before them is not verified.
  image.width = big_endian_u32(*png, 16);
  image.height = big_endian_u32(*png, 20);
  // The lower bound on width also keeps zero out of the page height division. The script still
  // applies its own page limit: 600 x 7800 gives 7800 x 307 / 600 + 16 = 4007, above 4000.
  if (image.width < 600 || image.width > 650 || image.height < 1 || image.height > 7800) {
    return std::unexpected("Dimensões do DANFC-e incompatíveis com impressão de 80 mm");
  }
  image.png = std::move(*png);
  return image;
}

}  // namespace pdv::fiscal_print
