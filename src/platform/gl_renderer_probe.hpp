#pragma once
// Which GL renderer the window's display gives a program on this machine,
// asked the way the web view's own processes ask it. Called on the event
// loop's thread once the toolkit holds its display, before any web view
// exists.

#include <string>

namespace pdv::platform {

// GL_RENDERER of a context made on the display, or an empty text when no
// context can be made there (no GL driver, a display GL cannot reach).
std::string probe_gl_renderer();

}  // namespace pdv::platform
