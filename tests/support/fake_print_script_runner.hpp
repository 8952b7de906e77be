/*
 * Lets a test play the script runner: run() copies each request into a list for later checks and
 * returns the answer set beforehand.
 */
#pragma once
// A printing-script runner that records each request and answers as told.

#include <vector>

#include "platform/print_script_runner.hpp"

namespace pdv::testing {

class FakePrintScriptRunner final : public platform::PrintScriptRunner {
 public:
  // A default outcome until a test sets another; it is not used up, so repeated runs get the same
  // answer.
  std::expected<platform::PrintScriptOutcome, platform::PrintScriptFailure> answer = platform::PrintScriptOutcome{};
  std::vector<platform::PrintScriptRequest> requests;

  std::expected<platform::PrintScriptOutcome, platform::PrintScriptFailure> run(
      const platform::PrintScriptRequest& request) override {
    requests.push_back(request);
    return answer;
  }

  void answer_with(int exit_code, std::string output, std::string error = {}) {
    answer = platform::PrintScriptOutcome{exit_code, std::move(output), std::move(error)};
  }
  void fail_at(platform::PrintScriptFailure::Stage stage, std::string text) {
    // Replaces any earlier outcome, so run() then returns the error side.
    answer = std::unexpected(platform::PrintScriptFailure{stage, std::move(text)});
  }
};

}  // namespace pdv::testing
