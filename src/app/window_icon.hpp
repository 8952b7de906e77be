#pragma once
// The window icon's pixels, generated at build time from app/icons/32x32.rgba.

#include <span>

namespace pdv {

inline constexpr int kWindowIconSize = 32;

// kWindowIconSize x kWindowIconSize RGBA pixels (4096 bytes).
std::span<const unsigned char> window_icon_rgba();

}  // namespace pdv
