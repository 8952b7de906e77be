// The checks a DANFC-e passes before printing, in their order, and the page
// height the print script computes.

#include <gtest/gtest.h>

#include "fiscal_print/danfce_document.hpp"
#include "fiscal_print/danfce_page.hpp"
#include "fiscal_print/danfce_fixtures.hpp"

namespace pdv::fiscal_print {
namespace {

using testing::pdf_base64;
using testing::png_base64;

constexpr char kNoPrinter[] = "Selecione uma impressora instalada";
constexpr char kTooLarge[] = "Documento fiscal excede o limite de impressão";
constexpr char kBadPdf[] = "PDF fiscal inválido";
constexpr char kBadPng[] = "Imagem fiscal inválida";
constexpr char kBadFormat[] = "Formato do documento fiscal inválido";
constexpr char kBadSize[] = "Dimensões do DANFC-e incompatíveis com impressão de 80 mm";

std::string check(std::string_view printer, std::string_view pdf, std::string_view png) {
  auto checked = check_danfce_document(printer, pdf, png);
  return checked ? "ok" : checked.error();
}

TEST(DanfceDocument, PrinterName) {
  const std::string png = png_base64(600, 1000), pdf = pdf_base64();
  EXPECT_EQ(check("", pdf, png), kNoPrinter);
  EXPECT_EQ(check(" \t\r\n", pdf, png), kNoPrinter);
  EXPECT_EQ(check("\xE2\x80\x83\xC2\xA0", pdf, png), kNoPrinter) << "Unicode blanks";
  EXPECT_EQ(check(std::string("Caixa\0 1", 8), pdf, png), kNoPrinter);
  EXPECT_EQ(check(std::string(512, 'p'), pdf, png), "ok");
  EXPECT_EQ(check(std::string(513, 'p'), pdf, png), kNoPrinter);
  // Bytes count, not characters: 256 two-byte letters are 512 bytes.
  std::string accented;
  for (int i = 0; i < 256; ++i) accented += "é";
  EXPECT_EQ(check(accented, pdf, png), "ok");
  EXPECT_EQ(check(accented + "a", pdf, png), kNoPrinter);
  // A name of blanks around a queue is kept: only the script knows the queues.
  EXPECT_EQ(check("  Caixa  ", pdf, png), "ok");
  // The name is checked before anything else.
  EXPECT_EQ(check("", "%%%", "%%%"), kNoPrinter);
}

TEST(DanfceDocument, SizeLimitsAreBase64Bytes) {
  const std::string pdf = pdf_base64();
  // 9,437,184 bytes are exactly 12,582,912 base64 characters.
  std::string largest_png = text::base64_encode(testing::png_header(600, 1000, 9'437'184));
  ASSERT_EQ(largest_png.size(), kMaxPngBase64Bytes);
  EXPECT_EQ(check("p", pdf, largest_png), "ok");
  EXPECT_EQ(check("p", pdf, largest_png + "A"), kTooLarge);

  std::string largest_pdf = text::base64_encode(std::string("%PDF-") + std::string(2'359'291, 'x'));
  ASSERT_EQ(largest_pdf.size(), kMaxPdfBase64Bytes);
  EXPECT_EQ(check("p", largest_pdf, png_base64(600, 1)), "ok");
  EXPECT_EQ(check("p", largest_pdf + "A", png_base64(600, 1)), kTooLarge);
  // The sizes come before the base64 itself.
  EXPECT_EQ(check("p", std::string(kMaxPdfBase64Bytes + 1, '!'), "!"), kTooLarge);
}

TEST(DanfceDocument, Base64IsStrict) {
  const std::string png = png_base64(600, 1000), pdf = pdf_base64();
  for (std::string bad : {std::string("JVBERi0"), std::string("JVBE Ri0x"),
                          std::string("JVBERi0x\n"), std::string("JVBERi0xLj"), std::string("JVBERi0xLh=="),
                          std::string("JVBERi0x_-=="), std::string("====")}) {
    EXPECT_EQ(check("p", bad, png), kBadPdf) << bad;
  }
  EXPECT_EQ(check("p", pdf, png + "\n"), kBadPng);
  EXPECT_EQ(check("p", pdf, png.substr(0, png.size() - 1)), kBadPng);
  // Non-zero trailing bits: "Q" ends with bits that "Q==" cannot hold.
  EXPECT_EQ(check("p", pdf, "QR=="), kBadPng);
  // The PDF is decoded first.
  EXPECT_EQ(check("p", "x", "x"), kBadPdf);
}

TEST(DanfceDocument, FileTypes) {
  const std::string png = png_base64(600, 1000), pdf = pdf_base64();
  EXPECT_EQ(check("p", text::base64_encode(std::string_view("%PDF")), png), kBadFormat);
  EXPECT_EQ(check("p", text::base64_encode(std::string_view("<html>not a pdf</html>")), png), kBadFormat);
  EXPECT_EQ(check("p", text::base64_encode(std::string_view("%PDF-")), png), "ok");
  EXPECT_EQ(check("p", png, png), kBadFormat) << "a PNG where the PDF belongs";
  EXPECT_EQ(check("p", pdf, pdf), kBadFormat) << "a PDF where the PNG belongs";
  auto short_png = testing::png_header(600, 1000, 24);
  EXPECT_EQ(check("p", pdf, text::base64_encode(short_png)), "ok");
  short_png.pop_back();
  EXPECT_EQ(check("p", pdf, text::base64_encode(short_png)), kBadFormat);
  auto jpeg = testing::png_header(600, 1000);
  jpeg[0] = 0xFF;
  EXPECT_EQ(check("p", pdf, text::base64_encode(jpeg)), kBadFormat);
}

TEST(DanfceDocument, ImageDimensions) {
  const std::string pdf = pdf_base64();
  struct Case {
    std::uint32_t width, height;
    bool accepted;
  } cases[] = {{600, 1, true},     {650, 7800, true}, {599, 1000, false}, {651, 1000, false},
               {600, 0, false},    {600, 7801, false}, {580, 1000, false}, {0xFFFFFFFF, 1000, false},
               {625, 0x80000000, false}};
  for (const auto& c : cases) {
    auto checked = check_danfce_document("p", pdf, png_base64(c.width, c.height));
    if (c.accepted) {
      ASSERT_TRUE(checked) << c.width << "x" << c.height;
      EXPECT_EQ(checked->width, c.width);
      EXPECT_EQ(checked->height, c.height);
      EXPECT_EQ(checked->png, testing::png_header(c.width, c.height));
    } else {
      ASSERT_FALSE(checked) << c.width << "x" << c.height;
      EXPECT_EQ(checked.error(), kBadSize);
    }
  }
}

TEST(DanfcePage, HeightIsTheScaledImagePlusSixteenRoundedUp) {
  struct Case {
    std::uint32_t width, height;
    std::int64_t page_height;
  } cases[] = {{600, 7786, 4000}, {600, 7787, 4001}, {600, 7800, 4007}, {601, 7799, 4000}, {601, 7800, 4001},
               {602, 7800, 3994}, {650, 1, 17},      {600, 600, 323},   {614, 614, 323}};
  for (const auto& c : cases) {
    EXPECT_EQ(danfce_page_height(c.width, c.height), c.page_height) << c.width << "x" << c.height;
  }
  EXPECT_EQ(kDanfceLayoutWidth, 307);
}

}  // namespace
}  // namespace pdv::fiscal_print
