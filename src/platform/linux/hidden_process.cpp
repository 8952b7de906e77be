// The hidden child on this machine: posix_spawn (no shell), three pipes, one
// poll loop that writes the input while it drains output and error, so a
// child that answers before it has read everything cannot dead-lock us, and a
// limit after which the child's whole process group is killed and reaped.
//
// The child stays unreaped (a zombie at worst) until the end of the call, so
// its process id, which is also its group id, cannot be reused while we might
// still signal it.

#include "platform/hidden_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

extern char** environ;

namespace pdv::platform {
namespace {

std::string system_text(int error) { return std::generic_category().message(error); }

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~FileDescriptor() { reset(); }
  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  FileDescriptor read;
  FileDescriptor write;
};

std::expected<Pipe, int> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the
// whole program. The signal is blocked in this thread for the duration of a
// run, and one that our own writes raised is taken off again before leaving.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_only, &previous_);
  }
  ~SigpipeBlock() {
    if (!was_pending_) {
      sigset_t pipe_only;
      sigemptyset(&pipe_only);
      sigaddset(&pipe_only, SIGPIPE);
      const timespec no_wait{0, 0};
      while (sigtimedwait(&pipe_only, nullptr, &no_wait) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t previous_{};
  bool was_pending_ = false;
};

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// The child's life from spawn to reap.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) pidfd_ = FileDescriptor(static_cast<int>(fd));
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { kill_and_reap(); }

  int pidfd() const { return pidfd_.get(); }

  // True once the child has ended; it is left unreaped.
  bool has_exited() {
    if (exited_) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
      exited_ = true;
    return exited_;
  }

  void kill_and_reap() {
    if (reaped_) return;
    ::kill(-pid_, SIGKILL);  // its group: whatever it started goes too
    ::kill(pid_, SIGKILL);
    reap();
  }

  std::optional<int> reap() {
    if (!reaped_) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
      if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
    }
    return exit_code_;
  }

 private:
  pid_t pid_;
  FileDescriptor pidfd_;
  bool exited_ = false;
  bool reaped_ = false;
  std::optional<int> exit_code_;
};

enum class Drain { open, finished, failed };

// Reads what is there now; appends to `into`.
Drain drain(int fd, std::string& into, int& error) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) return Drain::finished;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Drain::open;
    error = errno;
    return Drain::failed;
  }
}

class PosixHiddenProcessRunner final : public HiddenProcessRunner {
 public:
  std::expected<HiddenProcessResult, HiddenProcessError> execute(const HiddenProcessRequest& request) override {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const bool limited = request.time_limit.count() > 0;
    const auto deadline = started + request.time_limit;

    auto input = make_pipe();
    if (!input) return std::unexpected(HiddenProcessError{HiddenProcessStage::input_channel, system_text(input.error())});
    auto output = make_pipe();
    if (!output) return std::unexpected(HiddenProcessError{HiddenProcessStage::start, system_text(output.error())});
    auto error_stream = make_pipe();
    if (!error_stream)
      return std::unexpected(HiddenProcessError{HiddenProcessStage::start, system_text(error_stream.error())});

    SigpipeBlock sigpipe_block;

    std::vector<std::string> argument_texts;
    argument_texts.reserve(request.arguments.size() + 1);
    argument_texts.push_back(request.program.string());
    argument_texts.insert(argument_texts.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argument_texts) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    {
      SpawnSetup setup;
      posix_spawn_file_actions_adddup2(&setup.actions, input->read.get(), STDIN_FILENO);
      posix_spawn_file_actions_adddup2(&setup.actions, output->write.get(), STDOUT_FILENO);
      posix_spawn_file_actions_adddup2(&setup.actions, error_stream->write.get(), STDERR_FILENO);
      sigset_t none;
      sigemptyset(&none);
      sigset_t pipe_only;
      sigemptyset(&pipe_only);
      sigaddset(&pipe_only, SIGPIPE);
      posix_spawnattr_setsigmask(&setup.attributes, &none);
      posix_spawnattr_setsigdefault(&setup.attributes, &pipe_only);
      posix_spawnattr_setpgroup(&setup.attributes, 0);  // a group of its own, so a kill reaches all of it
      posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
      const std::string program = request.program.string();
      const bool search = program.find('/') == std::string::npos;
      const int failed = search ? ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ)
                                : ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
      if (failed != 0) return std::unexpected(HiddenProcessError{HiddenProcessStage::start, system_text(failed)});
    }
    Child child(pid);
    input->read.reset();
    output->write.reset();
    error_stream->write.reset();

    FileDescriptor to_child = std::move(input->write);
    FileDescriptor from_output = std::move(output->read);
    FileDescriptor from_error = std::move(error_stream->read);
    set_nonblocking(to_child.get());
    set_nonblocking(from_output.get());
    set_nonblocking(from_error.get());

    HiddenProcessResult result;
    std::string_view unwritten = request.standard_input;
    if (unwritten.empty()) to_child.reset();

    auto fail = [&](HiddenProcessStage stage, int error) {
      child.kill_and_reap();
      return std::unexpected(HiddenProcessError{stage, system_text(error)});
    };

    while (from_output.is_open() || from_error.is_open() || !child.has_exited()) {
      int wait_ms = -1;
      if (limited) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
          child.kill_and_reap();
          result.timed_out = true;
          result.exit_code.reset();
          return result;
        }
        wait_ms = static_cast<int>(std::min<long long>(left, 60'000));
      }
      // Without a process descriptor the exit can only be noticed by asking.
      const bool watch_exit = !child.has_exited();
      if (watch_exit && child.pidfd() < 0 && !from_output.is_open() && !from_error.is_open())
        wait_ms = wait_ms < 0 ? 10 : std::min(wait_ms, 10);

      pollfd fds[4];
      nfds_t count = 0;
      int input_slot = -1, output_slot = -1, error_slot = -1;
      if (to_child.is_open()) {
        input_slot = static_cast<int>(count);
        fds[count++] = pollfd{to_child.get(), POLLOUT, 0};
      }
      if (from_output.is_open()) {
        output_slot = static_cast<int>(count);
        fds[count++] = pollfd{from_output.get(), POLLIN, 0};
      }
      if (from_error.is_open()) {
        error_slot = static_cast<int>(count);
        fds[count++] = pollfd{from_error.get(), POLLIN, 0};
      }
      if (watch_exit && child.pidfd() >= 0) fds[count++] = pollfd{child.pidfd(), POLLIN, 0};

      if (::poll(fds, count, wait_ms) < 0) {
        if (errno == EINTR) continue;
        return fail(HiddenProcessStage::wait, errno);
      }

      if (input_slot >= 0 && fds[input_slot].revents != 0) {
        const ssize_t put = ::write(to_child.get(), unwritten.data(), std::min<std::size_t>(unwritten.size(), 65536));
        if (put > 0) {
          unwritten.remove_prefix(static_cast<std::size_t>(put));
          if (unwritten.empty()) to_child.reset();
        } else if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          return fail(HiddenProcessStage::write_input, errno);
        }
      }
      int read_error = 0;
      if (output_slot >= 0 && fds[output_slot].revents != 0) {
        const Drain state = drain(from_output.get(), result.standard_output, read_error);
        if (state == Drain::failed) return fail(HiddenProcessStage::wait, read_error);
        if (state == Drain::finished) from_output.reset();
      }
      if (error_slot >= 0 && fds[error_slot].revents != 0) {
        const Drain state = drain(from_error.get(), result.standard_error, read_error);
        if (state == Drain::failed) return fail(HiddenProcessStage::wait, read_error);
        if (state == Drain::finished) from_error.reset();
      }
    }
    // The child has ended and its outputs are read; input it never took is
    // of no further use.
    to_child.reset();
    result.exit_code = child.reap();
    return result;
  }
};

}  // namespace

HiddenProcessRunner& system_hidden_process_runner() {
  static PosixHiddenProcessRunner runner;
  return runner;
}

}  // namespace pdv::platform
