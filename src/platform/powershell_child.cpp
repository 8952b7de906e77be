/*
 * Fills in the request for a PowerShell child and starts nothing itself; the caller hands the
 * result to a process runner.
 */
#include "platform/powershell_child.hpp"

namespace pdv::platform {

HiddenProcessRequest powershell_request(std::vector<std::string> script_arguments,
                                                  std::string standard_input,
                                                  std::chrono::milliseconds time_limit) {
  HiddenProcessRequest request;
  request.program = kPowerShellProgram;
  request.arguments = {"-NoProfile", "-NonInteractive"};
  // The script arguments go last because PowerShell takes everything after "-Command" as script
  // text.
  request.arguments.insert(request.arguments.end(), std::make_move_iterator(script_arguments.begin()),
                           std::make_move_iterator(script_arguments.end()));
  request.standard_input = std::move(standard_input);
  request.time_limit = time_limit;
  return request;
}

}  // namespace pdv::platform
