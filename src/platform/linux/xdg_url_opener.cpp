#include "platform/linux/xdg_url_opener.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace pdv::platform {
namespace {

std::string os_error_text(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

// Waits for the child on a thread of its own, so its exit status is collected
// however long the browser hand-off takes.
void reap_in_background(pid_t child) {
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

std::expected<void, std::string> ProgramUrlOpener::open(std::string_view url) {
  std::string program = program_.string();
  std::string address(url);
  std::vector<char*> argv{program.data(), address.data(), nullptr};

  // posix_spawnp reports a program that cannot be executed as the spawn's own
  // error (glibc uses a pipe to carry the exec failure back), so a missing
  // opener is a failure here rather than a child that exits with 127.
  pid_t child = 0;
  int rc = program.find('/') == std::string::npos
               ? posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ)
               : posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return std::unexpected(os_error_text(rc));
  reap_in_background(child);
  return {};
}

UrlOpener& system_url_opener() {
  static ProgramUrlOpener opener("xdg-open");
  return opener;
}

}  // namespace pdv::platform
