// The compositing chosen from the renderer's name: software rasterisers (and
// no renderer at all) turn it off, every hardware renderer keeps the
// engine's default; and the standard error line the benchmarks read.

#include "platform/compositing_choice.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pdv::platform {
namespace {

TEST(CompositingChoice, SoftwareRenderersTurnItOffHardwareOnesKeepIt) {
  struct Case {
    std::string renderer;
    bool accelerated;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", false},
      {"LLVMPIPE (LLVM 19.1.7, 128 bits)", false},
      {"softpipe", false},
      {"swrast", false},
      {"Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)", false},
      {"Software Rasterizer", false},
      {"", false},
      {"   ", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", true},
      {"NVIDIA GeForce GTX 1050/PCIe/SSE2", true},
      {"Mali-G52 (Panfrost)", true},
      {"virgl (Intel(R) UHD Graphics 630)", true},
  };
  for (const auto& [renderer, accelerated] : cases) {
    EXPECT_EQ(is_software_renderer(renderer), !accelerated) << renderer;
    const CompositingChoice chosen{.renderer = renderer, .accelerated_compositing = accelerated};
    EXPECT_EQ(choose_compositing(renderer), chosen) << renderer;
  }
}

TEST(CompositingChoice, OneStandardErrorLineNamesTheRendererAndTheChoice) {
  EXPECT_EQ(compositing_line(choose_compositing("llvmpipe (LLVM 15.0.6, 256 bits)")),
            R"line(graphics: GL renderer "llvmpipe (LLVM 15.0.6, 256 bits)", accelerated compositing off)line");
  EXPECT_EQ(compositing_line(choose_compositing("Mesa Intel(R) UHD Graphics 620 (KBL GT2)")),
            R"line(graphics: GL renderer "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", accelerated compositing on)line");
  EXPECT_EQ(compositing_line(choose_compositing("")),
            R"line(graphics: GL renderer "", accelerated compositing off)line");
}

}  // namespace
}  // namespace pdv::platform
