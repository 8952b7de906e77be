/*
 * Runs a callback directly when the caller owns the default main context, else queues it there as
 * an idle source.
 */
#include "platform/linux/main_loop_handoff.hpp"

namespace pdv::platform::linux_host {

void run_on_main_loop(GSourceFunc work, gpointer data, GDestroyNotify done) {
  GMainContext* main_context = g_main_context_default();
  if (g_main_context_is_owner(main_context)) {
    // The result is ignored here, but an idle source runs again on G_SOURCE_CONTINUE, so `work`
    // must return G_SOURCE_REMOVE to run once on both paths.
    work(data);
    done(data);
    return;
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, work, data, done);
  g_source_attach(source, main_context);
  g_source_unref(source);
}

}  // namespace pdv::platform::linux_host
