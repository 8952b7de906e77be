#pragma once
// Starting a program hidden (no window, no console), feeding its standard
// input, capturing its output and error, and waiting for it with a limit.
// The bridges to the card-payment services and to the printers run their
// PowerShell scripts through this; the implementation for this machine is
// POSIX (fork/exec, pipes, poll, kill and reap on time-out).

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pdv::platform {

struct HiddenProcessRequest {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // without the program itself
  std::string standard_input;          // written whole, then the pipe is closed
  std::chrono::milliseconds time_limit{0};  // 0: no limit
};

struct HiddenProcessResult {
  std::optional<int> exit_code;  // empty when the child ended by a signal
  std::string standard_output;
  std::string standard_error;
  bool timed_out = false;  // killed and reaped after the limit
};

class HiddenProcessRunner {
 public:
  virtual ~HiddenProcessRunner() = default;
  // Fails (with the system's text) only when the child cannot be started or
  // its input cannot be written; a child that was started is always reaped.
  virtual std::expected<HiddenProcessResult, std::string> run(const HiddenProcessRequest& request) = 0;
};

HiddenProcessRunner& system_hidden_process_runner();

}  // namespace pdv::platform
