// The printing scripts run by powershell.exe through the hidden-process seam.

#include <gtest/gtest.h>

#include "platform/powershell_print_script_runner.hpp"

namespace pdv::platform {
namespace {

// Gives back a prepared answer in place of a real process. The answer is read at each call, so a
// test can change it between runs of the same runner.
class RecordingProcesses final : public HiddenProcessRunner {
 public:
  std::expected<HiddenProcessResult, HiddenProcessError> answer = HiddenProcessResult{};
  std::vector<HiddenProcessRequest> requests;
  std::expected<HiddenProcessResult, HiddenProcessError> execute(const HiddenProcessRequest& request) override {
    requests.push_back(request);
    return answer;
  }
};

TEST(PowerShellPrintScriptRunner, StartsPowerShellWithTheRequestAndNoLimit) {
  RecordingProcesses processes;
  processes.answer = HiddenProcessResult{0, "[]", "warn", false};
  PowerShellPrintScriptRunner runner(processes);
  // The arguments and the input are both expected to reach the process as they stand here; only
  // the program name is added by the runner.
  PrintScriptRequest request{{"-NoProfile", "-NonInteractive", "-EncodedCommand", "QQA="}, "{\"png\":\"\"}",
                             FiscalImageScript{}};
  auto outcome = runner.run(request);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exit_code, 0);
  EXPECT_EQ(outcome->standard_output, "[]");
  EXPECT_EQ(outcome->standard_error, "warn");
  ASSERT_EQ(processes.requests.size(), 1u);
  EXPECT_EQ(processes.requests[0].program, "powershell.exe");
  EXPECT_EQ(processes.requests[0].arguments, request.arguments);
  EXPECT_EQ(processes.requests[0].standard_input, "{\"png\":\"\"}");
  // Zero stands for no time limit, so a long print is not cut off.
  EXPECT_EQ(processes.requests[0].time_limit.count(), 0);
}

TEST(PowerShellPrintScriptRunner, ASignalIsAFailureAndEachStageKeepsItsText) {
  RecordingProcesses processes;
  PowerShellPrintScriptRunner runner(processes);
  processes.answer = HiddenProcessResult{std::nullopt, "", "", false};
  // A child ended by a signal has no exit code, yet the run itself succeeded. The runner must turn
  // the missing code into a nonzero one, or callers would take it for success. If the run had
  // failed, value() would throw and fail the test.
  EXPECT_NE(runner.run(PrintScriptRequest{}).value().exit_code, 0);

  using Stage = PrintScriptFailure::Stage;
  // Each process stage maps to its own print stage; input_channel is the one whose name changes,
  // to input_unavailable.
  std::pair<HiddenProcessStage, Stage> stages[] = {{HiddenProcessStage::start, Stage::start},
                                                   {HiddenProcessStage::input_channel, Stage::input_unavailable},
                                                   {HiddenProcessStage::write_input, Stage::write_input},
                                                   {HiddenProcessStage::wait, Stage::wait}};
  for (auto [process_stage, stage] : stages) {
    // The text is the same for every stage, so only the stage can tell the failures apart.
    processes.answer = std::unexpected(HiddenProcessError{process_stage, "No such file or directory"});
    auto failed = runner.run(PrintScriptRequest{});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().stage, stage);
    EXPECT_EQ(failed.error().system_text, "No such file or directory");
  }
}

}  // namespace
}  // namespace pdv::platform
