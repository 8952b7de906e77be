// Work for WebKit handed from a worker thread runs on the main loop's thread
// only, even in the instants when nobody runs the main loop.

#include "platform/linux/main_loop_handoff.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace pdv::platform::linux_host {
namespace {

struct Handed {
  std::thread::id ran_on;
  bool ran = false;
  bool done = false;
};

gboolean record_run(gpointer data) {
  auto* handed = static_cast<Handed*>(data);
  handed->ran_on = std::this_thread::get_id();
  handed->ran = true;
  return G_SOURCE_REMOVE;
}

void record_done(gpointer data) { static_cast<Handed*>(data)->done = true; }

TEST(MainLoopHandoff, WorkFromAWorkerWaitsForTheMainLoopEvenWhenNobodyRunsIt) {
  // Nobody runs the default context here: a worker could acquire it.
  Handed handed;
  std::thread([&] { run_on_main_loop(record_run, &handed, record_done); }).join();
  EXPECT_FALSE(handed.ran) << "the work ran on the worker";

  while (!handed.done) g_main_context_iteration(nullptr, TRUE);
  EXPECT_TRUE(handed.ran);
  EXPECT_EQ(handed.ran_on, std::this_thread::get_id());
}

TEST(MainLoopHandoff, WorkFromTheLoopsOwnThreadRunsAtOnce) {
  GMainContext* main_context = g_main_context_default();
  ASSERT_TRUE(g_main_context_acquire(main_context));
  Handed handed;
  run_on_main_loop(record_run, &handed, record_done);
  EXPECT_TRUE(handed.ran);
  EXPECT_TRUE(handed.done);
  g_main_context_release(main_context);
}

}  // namespace
}  // namespace pdv::platform::linux_host
