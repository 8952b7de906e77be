// The url opener of this machine: started without a shell, never waited for,
// always reaped, and the system's words when it cannot start.

#include "platform/linux/xdg_url_opener.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/fakes.hpp"

namespace pdv::platform {
namespace {

// Children of this process that have ended but were not reaped.
int zombie_children() {
  int zombies = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    long parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && state == 'Z') ++zombies;
  }
  return zombies;
}

TEST(ProgramUrlOpener, HandsTheAddressAsOneArgumentWithoutAShell) {
  testing::TemporaryFolder folder;
  auto script = folder.path() / "opener";
  auto seen = folder.path() / "seen";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << seen.string() << "'\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ProgramUrlOpener opener(script);
  // A shell would split on the blank and run the command substitution.
  ASSERT_TRUE(opener.open("https://a/downloads $(touch x) ;b"));
  std::string text;
  for (int i = 0; i < 200 && text.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(seen);
    std::getline(in, text);
  }
  EXPECT_EQ(text, "1|https://a/downloads $(touch x) ;b|");
}

TEST(ProgramUrlOpener, LeavesNoZombie) {
  ProgramUrlOpener opener("true");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(opener.open("https://a/downloads"));
  int zombies = 0;
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    zombies = zombie_children();
    if (zombies == 0) break;
  }
  EXPECT_EQ(zombies, 0);
}

TEST(ProgramUrlOpener, AProgramThatCannotStartGivesTheSystemsWords) {
  ProgramUrlOpener missing("/nonexistent/xdg-open");
  auto opened = missing.open("https://a/downloads");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "No such file or directory (os error 2)");
  ProgramUrlOpener not_on_path("pdv-no-such-opener");
  EXPECT_EQ(not_on_path.open("https://a/downloads").error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace pdv::platform
