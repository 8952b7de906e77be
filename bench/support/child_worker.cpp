/*
 * Runs a job in a forked process and exchanges fixed 8-byte requests and answers with it over two
 * pipes. A call to ask writes a request and blocks until the child's serve loop has run the job
 * and written its answer. The destructor closes the request pipe to end that loop, then reaps the
 * child.
 */
#include "support/child_worker.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>

namespace pdv::bench {
namespace {

// Reserved as the failure answer, so a job that returns this very value is reported as failed.
constexpr std::int64_t kFailed = std::numeric_limits<std::int64_t>::min();

bool write_all(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// False at the end of the stream or on an error.
bool read_all(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    ssize_t taken = ::read(fd, bytes, size);
    if (taken < 0 && errno == EINTR) continue;
    if (taken <= 0) return false;
    bytes += taken;
    size -= static_cast<std::size_t>(taken);
  }
  return true;
}

[[noreturn]] void serve(const ChildWorker::Job& job, int requests, int answers) {
  std::uint64_t request = 0;
  while (read_all(requests, &request, sizeof request)) {
    std::int64_t answer = kFailed;
    // A standard exception leaves the answer at kFailed, and the loop goes on to the next request.
    try {
      answer = job(request);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "child worker: %s\n", error.what());
    }
    if (!write_all(answers, &answer, sizeof answer)) break;
  }
  std::fflush(stderr);
  ::_exit(0);
}

}  // namespace

ChildWorker::ChildWorker(Job job) {
  int down[2];
  int up[2];
  if (::pipe(down) != 0) throw std::runtime_error("pipe failed");
  if (::pipe(up) != 0) {
    ::close(down[0]);
    ::close(down[1]);
    throw std::runtime_error("pipe failed");
  }
  // Empties the stdio buffers before the fork, so the child inherits no pending text that could be
  // printed twice.
  std::fflush(nullptr);
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  // The child must drop its copy of the request pipe's write end, or its own read would never see
  // the end of the stream.
  if (child_ == 0) {
    ::close(down[1]);
    ::close(up[0]);
    serve(job, down[0], up[1]);
  }
  ::close(down[0]);
  ::close(up[1]);
  to_child_ = down[1];
  from_child_ = up[0];
}

ChildWorker::~ChildWorker() {
  ::close(to_child_);  // the child's next read ends, and so does the child
  ::close(from_child_);
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
}

std::int64_t ChildWorker::ask(std::uint64_t request) {
  std::int64_t answer = kFailed;
  if (!write_all(to_child_, &request, sizeof request) || !read_all(from_child_, &answer, sizeof answer)) {
    throw std::runtime_error("the child worker is gone");
  }
  if (answer == kFailed) throw std::runtime_error("the child worker's job failed (its message is above)");
  return answer;
}

}  // namespace pdv::bench
