#pragma once
// The page a DANFC-e image prints on: 80 mm thermal paper, as tall as the
// image needs. Lengths in hundredths of an inch.

#include <cmath>
#include <cstdint>

namespace pdv::fiscal_print {

inline constexpr char kDanfcePaperName[] = "TORVIN 80mm";
inline constexpr char kDanfceDocumentName[] = "TORVIN DANFC-e";
inline constexpr int kDanfcePaperWidth = 315;
inline constexpr int kDanfceMargin = 4;
// The paper width less both margins: the width the image is laid out at.
inline constexpr int kDanfceLayoutWidth = kDanfcePaperWidth - 2 * kDanfceMargin;
// Taller pages are refused rather than cut.
inline constexpr int kDanfceMaxPaperHeight = 4000;
// A driver that leaves less width than this would shrink the receipt.
inline constexpr int kDanfceMinDrawnWidth = 270;

// The ceiling of height x 307 / width + 16, computed in the same order and
// precision as the print script, so both agree on the last hundredth.
inline std::int64_t danfce_page_height(std::uint32_t image_width, std::uint32_t image_height) {
  return static_cast<std::int64_t>(
      std::ceil(static_cast<double>(image_height) * 307.0 / static_cast<double>(image_width) + 16));
}

}  // namespace pdv::fiscal_print
