#pragma once
// Work that must run on the thread of the GLib main loop (every call into
// WebKit and its JavaScript values), handed over from any thread.

#include <glib.h>

namespace pdv::platform::linux_host {

// Runs `work(data)` at once when the calling thread is running the default main
// context, else from that context's loop soon, at default priority; `done(data)`
// follows it in both cases.
//
// Not g_main_context_invoke: on a thread without a context of its own, that
// runs the work right on the calling thread whenever it can acquire the default
// context, which it can in the instant the main loop sits between two
// iterations, or before the loop has started. WebKit touched from a worker
// thread in that instant crashes the program now and then on a busy machine.
void run_on_main_loop(GSourceFunc work, gpointer data, GDestroyNotify done);

}  // namespace pdv::platform::linux_host
