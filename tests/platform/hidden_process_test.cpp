// The hidden child of this machine: input in, output and error out at the
// same time, exit codes, the time limit, and no child left behind.

#include "platform/hidden_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

#include "support/fakes.hpp"

namespace pdv::platform {
namespace {

HiddenProcessRequest shell(std::string script, std::string input = {},
                           std::chrono::milliseconds limit = std::chrono::milliseconds(0)) {
  return HiddenProcessRequest{"/bin/sh", {"-c", std::move(script)}, std::move(input), limit};
}

// A process id that has been reaped is gone; a zombie would still answer.
bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0; }

pid_t read_pid(const std::filesystem::path& file) {
  std::ifstream in(file);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

TEST(HiddenProcess, EchoesLargeInputWhileReadingBothStreams) {
  // More than any pipe buffer in both directions: written and read at once.
  std::string input(3 * 1024 * 1024, 'x');
  for (std::size_t i = 0; i < input.size(); i += 997) input[i] = static_cast<char>('a' + i % 26);
  auto result = system_hidden_process_runner().execute(shell("cat; cat /dev/zero | head -c 200000 >&2", input));
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(result->exit_code, 0);
  EXPECT_FALSE(result->timed_out);
  EXPECT_EQ(result->standard_output, input);
  EXPECT_EQ(result->standard_error.size(), 200000u);
}

TEST(HiddenProcess, ReportsExitCodeOutputAndErrorApart) {
  auto result = system_hidden_process_runner().run(shell("read line; echo \"got $line\"; echo oops >&2; exit 3", "hello\n"));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->exit_code, 3);
  EXPECT_EQ(result->standard_output, "got hello\n");
  EXPECT_EQ(result->standard_error, "oops\n");
}

TEST(HiddenProcess, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  auto result = system_hidden_process_runner().execute(
      HiddenProcessRequest{"printf", {"%s|", "a b", "$HOME", "'; echo no", ""}, {}, {}});
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(result->standard_output, "a b|$HOME|'; echo no||");
}

TEST(HiddenProcess, EmptyInputIsClosedAtOnce) {
  auto result = system_hidden_process_runner().execute(shell("cat; echo done"));
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(result->standard_output, "done\n");
}

TEST(HiddenProcess, ProgramThatCannotStartIsAStartFailure) {
  for (const char* program : {"/nonexistent/program", "no-such-program-anywhere"}) {
    auto result = system_hidden_process_runner().execute(HiddenProcessRequest{program, {}, "input", {}});
    ASSERT_FALSE(result) << program;
    EXPECT_EQ(result.error().stage, HiddenProcessStage::start);
    EXPECT_EQ(result.error().text, "No such file or directory");
  }
}

TEST(HiddenProcess, ChildEndedBySignalHasNoExitCode) {
  auto result = system_hidden_process_runner().execute(shell("kill -9 $$"));
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_FALSE(result->exit_code);
  EXPECT_FALSE(result->timed_out);
}

TEST(HiddenProcess, ChildPastItsLimitIsKilledAndReaped) {
  testing::TemporaryFolder folder;
  const auto pid_file = folder.path() / "pid";
  const auto started = std::chrono::steady_clock::now();
  auto result = system_hidden_process_runner().execute(
      shell("echo $$ > '" + pid_file.string() + "'; echo partial; exec sleep 30", {}, std::chrono::milliseconds(300)));
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_TRUE(result->timed_out);
  EXPECT_FALSE(result->exit_code);
  EXPECT_EQ(result->standard_output, "partial\n");
  const pid_t pid = read_pid(pid_file);
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(process_exists(pid));
}

TEST(HiddenProcess, LimitAlsoEndsWhatTheChildStarted) {
  // The grandchild keeps the output open; the group kill ends it too, so the
  // call returns at the limit instead of waiting for the pipe to close.
  const auto started = std::chrono::steady_clock::now();
  auto result = system_hidden_process_runner().execute(shell("sleep 30 & exit 0", {}, std::chrono::milliseconds(300)));
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_TRUE(result->timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(HiddenProcess, FailedInputWriteKillsAndReapsTheChild) {
  testing::TemporaryFolder folder;
  const auto pid_file = folder.path() / "pid";
  // The child shuts its input and lingers: the writer meets a closed pipe.
  auto result = system_hidden_process_runner().execute(
      shell("echo $$ > '" + pid_file.string() + "'; exec 0<&-; exec sleep 30", std::string(1024 * 1024, 'x')));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().stage, HiddenProcessStage::write_input);
  EXPECT_EQ(result.error().text, "Broken pipe");
  const pid_t pid = read_pid(pid_file);
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(process_exists(pid));
}

TEST(HiddenProcess, OverlappingRunsKeepTheirOwnChildren) {
  std::vector<std::string> outputs(4);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < outputs.size(); ++i)
      threads.emplace_back([&outputs, i] {
        auto result = system_hidden_process_runner().execute(shell("cat", std::string(100000 + i, 'a' + i)));
        // A failed run shows its stage and text in place of the output.
        outputs[i] = result ? result->standard_output
                            : "failed at stage " + std::to_string(static_cast<int>(result.error().stage)) + ": " +
                                  result.error().text;
      });
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) EXPECT_EQ(outputs[i], std::string(100000 + i, 'a' + i));
}

}  // namespace
}  // namespace pdv::platform
