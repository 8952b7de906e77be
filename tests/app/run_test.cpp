// run(): the configuration on its own large stack, the host built from the
// builder, and the failure words of each step.

#include "app/run.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include "support/fakes.hpp"

namespace pdv {
namespace {

// Keeps the builder it was given and turns it into an exit status, so the test can see what run()
// handed over.
class RecordingHost final : public platform::WebviewHost {
 public:
  // The parameter hides the member of the same name; the initialiser moves the first into the
  // second.
  explicit RecordingHost(platform::HostBuilder builder) : builder(std::move(builder)) {}
  // 7 when a setup hook was put in the builder, 8 when not. A status of 7 from run() shows both
  // that the hook was there and that the host's status is passed on.
  int run() override { return builder.setup ? 7 : 8; }
  platform::HostBuilder builder;
};

std::size_t current_stack_size() {
  // Asks for the attributes of the running thread, not the defaults for new ones. They hold
  // resources and must be destroyed after reading.
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

TEST(Run, MakesConfigurationOnEightMebibyteThreadThenRunsTheHost) {
  testing::FakeVault vault;
  testing::CountingRandom random;
  std::size_t stack = 0;
  bool handler_registered = false;
  int status = run(RunServices{
      .make_host =
          [&](platform::HostBuilder builder, const platform::ApplicationConfiguration& configuration)
          -> std::expected<std::unique_ptr<platform::WebviewHost>, std::string> {
        EXPECT_EQ(configuration.identifier, "com.halmek.pdv");
        EXPECT_EQ(configuration.main_window.label, "main");
        // Read before the builder is moved into the host on the next line.
        handler_registered = static_cast<bool>(builder.invoke_handler);
        return std::make_unique<RecordingHost>(std::move(builder));
      },
      .vault = vault,
      .random = random,
      .dispatcher = [](platform::Invocation) { return false; },
      .make_configuration =
          [&]() -> std::expected<platform::ApplicationConfiguration, std::string> {
        // Measured inside the callback, because the large stack belongs to the thread that makes
        // the configuration.
        stack = current_stack_size();
        return make_application_configuration();
      },
  });
  EXPECT_EQ(status, 7);
  EXPECT_TRUE(handler_registered);
  EXPECT_EQ(stack, 8u * 1024 * 1024);
}

TEST(Run, FailureWordsOfConfigurationAndHost) {
  testing::FakeVault vault;
  testing::CountingRandom random;
  // Fails the test if it is called: a failed configuration must end the run before the host step.
  auto never_built = [](platform::HostBuilder, const platform::ApplicationConfiguration&)
      -> std::expected<std::unique_ptr<platform::WebviewHost>, std::string> {
    ADD_FAILURE() << "host built after a failed configuration";
    return std::unexpected(std::string("x"));
  };
  ::testing::internal::CaptureStderr();
  int status = run(RunServices{.make_host = never_built, .vault = vault, .random = random, .dispatcher = {},
                               .make_configuration = []() -> std::expected<platform::ApplicationConfiguration, std::string> {
                                 return std::unexpected(std::string("configuração inválida"));
                               }});
  // The configuration's error is printed alone, with status 101; a host error gets a lead text and
  // status 1.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "configuração inválida\n");
  EXPECT_EQ(status, 101);

  ::testing::internal::CaptureStderr();
  // make_configuration is left at its default here, so the failure comes from the host.
  status = run(RunServices{.make_host =
                               [](platform::HostBuilder, const platform::ApplicationConfiguration&)
                               -> std::expected<std::unique_ptr<platform::WebviewHost>, std::string> {
                             return std::unexpected(std::string("no display"));
                           },
                           .vault = vault,
                           .random = random,
                           .dispatcher = {}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "error while running TORVIN PDV: no display\n");
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace pdv
