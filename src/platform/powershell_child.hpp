#pragma once
// How the bridges start Windows PowerShell: hidden, without a profile, never
// asking anything, the script given in one of its three forms.

#include <chrono>
#include <string>
#include <vector>

#include "platform/hidden_process.hpp"

namespace pdv::platform {

inline constexpr const char* kPowerShellProgram = "powershell.exe";

// "-NoProfile", "-NonInteractive", then `script_arguments` ("-Command" "-",
// "-Command" and the script, or "-EncodedCommand" and its base64).
HiddenProcessRequest powershell_request(std::vector<std::string> script_arguments,
                                                  std::string standard_input,
                                                  std::chrono::milliseconds time_limit);

}  // namespace pdv::platform
