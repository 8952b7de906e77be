/*
 * Decides from a GL renderer's name whether to composite on the GPU, and words that decision as
 * one line of text. The name is lower-cased and searched for known software marks; a match turns
 * compositing off.
 */
#include "platform/compositing_choice.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace pdv::platform {
namespace {

// Names Mesa's software rasterisers give in GL_RENDERER, lower-cased:
// "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "swrast", and the classic
// driver's "Software Rasterizer".
constexpr std::array<std::string_view, 4> kSoftwareMarks = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

bool is_software_renderer(std::string_view renderer) {
  const std::string lower = lower_ascii(renderer);
  // A name that is empty or only blanks counts as software, so compositing stays off.
  if (lower.find_first_not_of(" \t") == std::string::npos) return true;
  for (std::string_view mark : kSoftwareMarks) {
    if (lower.find(mark) != std::string::npos) return true;
  }
  return false;
}

CompositingChoice choose_compositing(std::string renderer) {
  // Judged before the name is moved into the result.
  const bool software = is_software_renderer(renderer);
  return CompositingChoice{.renderer = std::move(renderer), .accelerated_compositing = !software};
}

std::string compositing_line(const CompositingChoice& choice) {
  return "graphics: GL renderer \"" + choice.renderer + "\", accelerated compositing " +
         (choice.accelerated_compositing ? "on" : "off");
}

}  // namespace pdv::platform
