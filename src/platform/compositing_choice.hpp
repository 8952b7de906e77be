#pragma once
// Whether the web view composites its page on the GPU, decided from the GL
// renderer the window's display gives. A software renderer (Mesa's llvmpipe,
// softpipe or swrast, as under a virtual display or on a till without a GPU
// driver) rasterises every composited frame on the processor: with its
// threads busy even on an idle page, the page's own frames arrive late, so
// the page is better drawn without compositing. A hardware renderer keeps
// the engine's default.

#include <string>
#include <string_view>

namespace pdv::platform {

struct CompositingChoice {
  std::string renderer;  // GL_RENDERER as the display gave it; empty when none was found
  bool accelerated_compositing = false;

  bool operator==(const CompositingChoice&) const = default;
};

// True for a software rasteriser, and for no renderer at all.
bool is_software_renderer(std::string_view renderer);

CompositingChoice choose_compositing(std::string renderer);

// The one line the program writes on its standard error stream:
// graphics: GL renderer "<name>", accelerated compositing on|off
std::string compositing_line(const CompositingChoice& choice);

}  // namespace pdv::platform
