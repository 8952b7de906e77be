// Types a text on the X display's keyboard as a keyboard-wedge scanner types
// a code. A carriage return types Enter.
//
//   keyboard_burst [--delay MS] TEXT     (the display from $DISPLAY)
//
// Without a delay every key press and release is queued first and sent to
// the server in one write, with the server held for this program alone, so
// the server takes and stamps the keys one after another, without waiting
// for this program or serving another client between two keys (a typist
// that asks the server something between keys is stamped late whenever the
// server is busy drawing in that moment).
//
// With a delay the keys go out MS milliseconds apart, as a scanner sends
// them, each key on its own schedule counted from the first (a late key does
// not push the ones after it back). The server is not held: a burst of a few
// seconds would stop every window on the display from drawing meanwhile.
//
// Prints, for each character of TEXT in order, the wall-clock time in epoch
// milliseconds at which its key went to the server, one a line, so a
// benchmark times from the moment the key was sent. Exits 0 once the server
// has taken every key.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

namespace {

struct Stroke {
  KeyCode key;
  bool shifted;
};

double epoch_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Sleeps until `start` plus `offset_ms` on the monotonic clock.
void sleep_until(const timespec& start, long offset_ms) {
  timespec at = start;
  at.tv_sec += offset_ms / 1000;
  at.tv_nsec += (offset_ms % 1000) * 1'000'000L;
  if (at.tv_nsec >= 1'000'000'000L) {
    at.tv_sec += 1;
    at.tv_nsec -= 1'000'000'000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
  }
}

void send(Display* display, KeyCode shift, const Stroke& stroke) {
  if (stroke.shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
  XTestFakeKeyEvent(display, stroke.key, True, CurrentTime);
  XTestFakeKeyEvent(display, stroke.key, False, CurrentTime);
  if (stroke.shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
}

int usage() {
  std::fprintf(stderr, "usage: keyboard_burst [--delay MS] TEXT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long delay_ms = 0;
  std::string_view text;
  if (argc == 2) {
    text = argv[1];
  } else if (argc == 4 && std::string_view(argv[1]) == "--delay") {
    const std::string_view value(argv[2]);
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), delay_ms);
    if (error != std::errc{} || end != value.data() + value.size() || delay_ms < 0 || delay_ms > 10'000) return usage();
    text = argv[3];
  } else {
    return usage();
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
  for (const unsigned char character : text) {
    // Latin-1 key symbols are their characters' codes.
    const KeySym symbol = character == '\r' ? XK_Return : static_cast<KeySym>(character);
    const KeyCode key = XKeysymToKeycode(display, symbol);
    if (key == 0) {
      std::fprintf(stderr, "keyboard_burst: no key of this keyboard types %c\n", character);
      return 1;
    }
    strokes.push_back({key, XkbKeycodeToKeysym(display, key, 0, 0) != symbol});
  }
  std::vector<double> sent;
  sent.reserve(strokes.size());
  if (delay_ms == 0) {
    // One write is not enough on its own: the server serves its clients in
    // turns, and a turn given to a client that draws between two of these
    // strokes stamps the later keys late. Holding the server for the burst
    // has it take every stroke before it serves anyone else.
    XGrabServer(display);
    for (const Stroke& stroke : strokes) send(display, shift, stroke);
    XUngrabServer(display);
    const double at = epoch_ms();
    sent.assign(strokes.size(), at);
    XSync(display, False);
  } else {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (std::size_t index = 0; index < strokes.size(); ++index) {
      sleep_until(start, static_cast<long>(index) * delay_ms);
      send(display, shift, strokes[index]);
      sent.push_back(epoch_ms());
      XFlush(display);
    }
    XSync(display, False);
  }
  XCloseDisplay(display);
  for (const double at : sent) std::printf("%.3f\n", at);
  return 0;
}
