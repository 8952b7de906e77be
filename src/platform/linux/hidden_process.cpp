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

#include "text/error_flow.hpp"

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

// The three standard streams of the child, as pipes.
struct ChildPipes {
  Pipe input;
  Pipe output;
  Pipe error;
};

std::expected<ChildPipes, HiddenProcessError> make_child_pipes() {
  auto input = make_pipe();
  if (!input) return std::unexpected(HiddenProcessError{HiddenProcessStage::input_channel, system_text(input.error())});
  auto output = make_pipe();
  if (!output) return std::unexpected(HiddenProcessError{HiddenProcessStage::start, system_text(output.error())});
  auto error = make_pipe();
  if (!error) return std::unexpected(HiddenProcessError{HiddenProcessStage::start, system_text(error.error())});
  return ChildPipes{std::move(*input), std::move(*output), std::move(*error)};
}

// Starts the program (searched on PATH when its name has no slash) with the
// pipes as its standard streams, every signal unblocked and SIGPIPE at its
// default, in a process group of its own so a kill reaches all of it.
std::expected<pid_t, HiddenProcessError> spawn_child(const HiddenProcessRequest& request, const ChildPipes& pipes) {
  const std::string program = request.program.string();
  std::vector<std::string> argument_texts;
  argument_texts.reserve(request.arguments.size() + 1);
  argument_texts.push_back(program);
  argument_texts.insert(argument_texts.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  for (auto& argument : argument_texts) argv.push_back(argument.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, pipes.input.read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, pipes.output.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, pipes.error.write.get(), STDERR_FILENO);
  sigset_t none;
  sigemptyset(&none);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &pipe_only);
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  pid_t pid = 0;
  const bool search = program.find('/') == std::string::npos;
  const int failed = search ? ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ)
                            : ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  if (failed != 0) return std::unexpected(HiddenProcessError{HiddenProcessStage::start, system_text(failed)});
  return pid;
}

// Where one round of the exchange failed, with the system's error number.
struct StreamFault {
  HiddenProcessStage stage;
  int error;
};

// Our ends of the child's pipes while it runs: the input still to write, and
// the output and error read so far.
class ChildStreams {
 public:
  ChildStreams(ChildPipes& pipes, std::string_view input)
      : to_child_(std::move(pipes.input.write)),
        from_output_(std::move(pipes.output.read)),
        from_error_(std::move(pipes.error.read)),
        unwritten_(input) {
    // The child's ends belong to the child alone now, so our reads see the end.
    pipes.input.read.reset();
    pipes.output.write.reset();
    pipes.error.write.reset();
    set_nonblocking(to_child_.get());
    set_nonblocking(from_output_.get());
    set_nonblocking(from_error_.get());
    if (unwritten_.empty()) to_child_.reset();
  }

  bool reading() const { return from_output_.is_open() || from_error_.is_open(); }

  // Waits up to `wait_ms` (-1: no limit) for any stream, or for the exit
  // when `exit_fd` is not -1, then writes what the input pipe takes and
  // reads what the outputs hold.
  std::expected<void, StreamFault> exchange_once(int exit_fd, int wait_ms, HiddenProcessResult& result) {
    pollfd fds[4];
    nfds_t count = 0;
    int input_slot = -1, output_slot = -1, error_slot = -1;
    if (to_child_.is_open()) {
      input_slot = static_cast<int>(count);
      fds[count++] = pollfd{to_child_.get(), POLLOUT, 0};
    }
    if (from_output_.is_open()) {
      output_slot = static_cast<int>(count);
      fds[count++] = pollfd{from_output_.get(), POLLIN, 0};
    }
    if (from_error_.is_open()) {
      error_slot = static_cast<int>(count);
      fds[count++] = pollfd{from_error_.get(), POLLIN, 0};
    }
    if (exit_fd >= 0) fds[count++] = pollfd{exit_fd, POLLIN, 0};

    if (::poll(fds, count, wait_ms) < 0) {
      if (errno == EINTR) return {};
      return std::unexpected(StreamFault{HiddenProcessStage::wait, errno});
    }
    if (input_slot >= 0 && fds[input_slot].revents != 0) {
      if (auto written = write_input(); !written) return written;
    }
    if (output_slot >= 0 && fds[output_slot].revents != 0) {
      if (auto read = read_from(from_output_, result.standard_output); !read) return read;
    }
    if (error_slot >= 0 && fds[error_slot].revents != 0) {
      if (auto read = read_from(from_error_, result.standard_error); !read) return read;
    }
    return {};
  }

  // Input the child never took is of no use once it has ended.
  void drop_input() { to_child_.reset(); }

 private:
  std::expected<void, StreamFault> write_input() {
    const ssize_t put = ::write(to_child_.get(), unwritten_.data(), std::min<std::size_t>(unwritten_.size(), 65536));
    if (put > 0) {
      unwritten_.remove_prefix(static_cast<std::size_t>(put));
      if (unwritten_.empty()) to_child_.reset();
    } else if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return std::unexpected(StreamFault{HiddenProcessStage::write_input, errno});
    }
    return {};
  }

  static std::expected<void, StreamFault> read_from(FileDescriptor& stream, std::string& into) {
    int read_error = 0;
    const Drain state = drain(stream.get(), into, read_error);
    if (state == Drain::failed) return std::unexpected(StreamFault{HiddenProcessStage::wait, read_error});
    if (state == Drain::finished) stream.reset();
    return {};
  }

  FileDescriptor to_child_;
  FileDescriptor from_output_;
  FileDescriptor from_error_;
  std::string_view unwritten_;
};

class PosixHiddenProcessRunner final : public HiddenProcessRunner {
 public:
  std::expected<HiddenProcessResult, HiddenProcessError> execute(const HiddenProcessRequest& request) override {
    using Clock = std::chrono::steady_clock;
    const bool limited = request.time_limit.count() > 0;
    const auto deadline = Clock::now() + request.time_limit;

    PDV_TAKE(pipes, make_child_pipes());
    SigpipeBlock sigpipe_block;
    PDV_TAKE(pid, spawn_child(request, *pipes));
    Child child(*pid);
    ChildStreams streams(*pipes, request.standard_input);

    HiddenProcessResult result;
    for (;;) {
      // Asked once per round: a child that ends between two questions would
      // otherwise leave the round with nothing to wait on and no time limit.
      const bool exited = child.has_exited();
      if (!streams.reading() && exited) break;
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
      const bool watch_exit = !exited;
      if (watch_exit && child.pidfd() < 0 && !streams.reading()) wait_ms = wait_ms < 0 ? 10 : std::min(wait_ms, 10);

      if (auto round = streams.exchange_once(watch_exit ? child.pidfd() : -1, wait_ms, result); !round) {
        child.kill_and_reap();
        return std::unexpected(HiddenProcessError{round.error().stage, system_text(round.error().error)});
      }
    }
    streams.drop_input();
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
