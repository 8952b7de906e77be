#pragma once
// Starting a program hidden (no window, no console), feeding its standard
// input, capturing its output and error, and waiting for it with a limit.
// The bridges to the card-payment services and to the printers run their
// PowerShell scripts through this; the implementation for this machine is
// POSIX (spawn without a shell, pipes, poll, kill and reap on time-out).

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pdv::platform {

struct HiddenProcessRequest {
  std::filesystem::path program;  // a bare name is looked up on the search path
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

// Where a run failed. Each bridge words these its own way, so the stage is
// kept apart from the system's text.
enum class HiddenProcessStage {
  start,        // the child could not be started
  input_channel,  // no pipe could be made for its standard input
  write_input,  // writing its standard input failed (the child was killed and reaped)
  wait,         // reading its output or waiting for it failed (killed and reaped)
};

struct HiddenProcessError {
  HiddenProcessStage stage = HiddenProcessStage::start;
  std::string text;  // the system's error text
};

class HiddenProcessRunner {
 public:
  virtual ~HiddenProcessRunner() = default;

  // A child that was started has always ended and been reaped when this
  // returns, whatever the outcome: no child outlives the call.
  virtual std::expected<HiddenProcessResult, HiddenProcessError> execute(const HiddenProcessRequest& request) = 0;

  // The same, with the failure reduced to the system's text.
  std::expected<HiddenProcessResult, std::string> run(const HiddenProcessRequest& request) {
    auto result = execute(request);
    if (!result) return std::unexpected(std::move(result.error().text));
    return std::move(*result);
  }
};

HiddenProcessRunner& system_hidden_process_runner();

}  // namespace pdv::platform
