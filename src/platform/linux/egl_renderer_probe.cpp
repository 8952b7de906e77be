// The probe through EGL on the toolkit's own display, as the web view's
// processes reach GL: a small off-screen context, its GL_RENDERER read, and
// everything made for it let go before any web view starts.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <gdk/gdk.h>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <string>

#include "platform/gl_renderer_probe.hpp"

namespace pdv::platform {
namespace {

EGLDisplay egl_display_of(GdkDisplay* display) {
  if (display == nullptr) return EGL_NO_DISPLAY;
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display)) {
    return eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display), nullptr);
  }
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) {
    return eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, gdk_wayland_display_get_wl_display(display), nullptr);
  }
#endif
  return EGL_NO_DISPLAY;
}

// The renderer's name on an initialised display, or an empty text.
std::string renderer_on(EGLDisplay display) {
  if (eglBindAPI(EGL_OPENGL_ES_API) == EGL_FALSE) return {};
  const EGLint config_wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                  EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (eglChooseConfig(display, config_wanted, &config, 1, &configs) == EGL_FALSE || configs < 1) return {};
  const EGLint surface_size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surface_size);
  if (surface == EGL_NO_SURFACE) return {};
  const EGLint context_wanted[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_wanted);
  std::string name;
  if (context != EGL_NO_CONTEXT) {
    if (eglMakeCurrent(display, surface, surface, context) == EGL_TRUE) {
      if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER)); renderer != nullptr) {
        name = renderer;
      }
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, context);
  }
  eglDestroySurface(display, surface);
  return name;
}

}  // namespace

std::string probe_gl_renderer() {
  EGLDisplay display = egl_display_of(gdk_display_get_default());
  if (display == EGL_NO_DISPLAY) return {};
  EGLint major = 0;
  EGLint minor = 0;
  if (eglInitialize(display, &major, &minor) == EGL_FALSE) return {};
  std::string name = renderer_on(display);
  // No web view holds the display yet; the engine initialises it again for
  // itself.
  eglTerminate(display);
  eglReleaseThread();
  return name;
}

}  // namespace pdv::platform
