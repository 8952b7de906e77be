// Types a text on the X display's keyboard in one burst, as a keyboard-wedge
// scanner types a code: every key press and release is queued first and sent
// to the server in one write, with the server held for this program alone,
// so the server takes and stamps the keys one after another, without waiting
// for this program or serving another client between two keys (a typist
// that asks the server something between keys is stamped late whenever the
// server is busy drawing in that moment). A carriage return types Enter.
//
//   keyboard_burst TEXT     (the display from $DISPLAY)
//
// Exits 0 once the server has taken every key.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

struct Stroke {
  KeyCode key;
  bool shifted;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: keyboard_burst TEXT\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "keyboard_burst: the display cannot be opened\n");
    return 1;
  }
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "keyboard_burst: the display has no XTEST extension\n");
    return 1;
  }
  // Every key is looked up before the first is pressed (the lookups may ask
  // the server for its keyboard map), so nothing stands between the strokes.
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  std::vector<Stroke> strokes;
  for (const unsigned char character : std::string_view(argv[1])) {
    // Latin-1 key symbols are their characters' codes.
    const KeySym symbol = character == '\r' ? XK_Return : static_cast<KeySym>(character);
    const KeyCode key = XKeysymToKeycode(display, symbol);
    if (key == 0) {
      std::fprintf(stderr, "keyboard_burst: no key of this keyboard types %c\n", character);
      return 1;
    }
    strokes.push_back({key, XkbKeycodeToKeysym(display, key, 0, 0) != symbol});
  }
  // One write is not enough on its own: the server serves its clients in
  // turns, and a turn given to a client that draws between two of these
  // strokes stamps the later keys late. Holding the server for the burst
  // has it take every stroke before it serves anyone else.
  XGrabServer(display);
  for (const Stroke& stroke : strokes) {
    if (stroke.shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, stroke.key, True, CurrentTime);
    XTestFakeKeyEvent(display, stroke.key, False, CurrentTime);
    if (stroke.shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
  }
  XUngrabServer(display);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
