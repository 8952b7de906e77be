/*
 * Assembles the host from the given services and runs it, returning its exit status. The handlers
 * are set on the builder first, then the configuration is made on a thread with a large stack, and
 * only then is the host created from both. A failure at either of the last two steps is printed
 * and ends the run with its own status.
 */
#include "app/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "app/compositing_log.hpp"
#include "app/page_process_end.hpp"
#include "app/setup_database.hpp"
#include "platform/clock.hpp"

namespace pdv {
namespace {

constexpr std::size_t kConfigurationStackBytes = 8 * 1024 * 1024;
constexpr int kConfigurationFailureStatus = 101;

void* run_job(void* job) {
  (*static_cast<const std::function<void()>*>(job))();
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_large_stack(const std::function<void()>& job) {
  pthread_attr_t attributes;
  if (int rc = pthread_attr_init(&attributes); rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  int rc = pthread_attr_setstacksize(&attributes, kConfigurationStackBytes);
  pthread_t thread{};
  // The job is passed by address, which holds because this function joins the thread before it
  // returns. An earlier error skips the creation but still reaches the destroy call below.
  if (rc == 0) rc = pthread_create(&thread, &attributes, run_job, const_cast<std::function<void()>*>(&job));
  pthread_attr_destroy(&attributes);
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  pthread_join(thread, nullptr);
  return {};
}

int run(RunServices services) {
  platform::HostBuilder builder;
  platform::CredentialVault& vault = services.vault;
  platform::RandomSource& random = services.random;
  // Captures references to the vault and the random source themselves, not to the local services
  // object, so both must outlive the host.
  builder.setup = [&vault, &random](platform::HostApplication& app) { return setup_database(app, vault, random); };
  builder.invoke_handler = std::move(services.dispatcher);
  builder.on_page_process_end = make_page_process_end_handler(platform::system_clock());
  builder.on_compositing_chosen = make_compositing_chosen_handler();

  // Two layers: the optional stays empty until the job has assigned it, and the expected inside
  // carries the configuration or its error text.
  std::optional<std::expected<platform::ApplicationConfiguration, std::string>> made;
  auto started = run_on_large_stack([&] { made = services.make_configuration(); });
  if (!started) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    return kConfigurationFailureStatus;
  }
  if (!made || !*made) {
    std::fprintf(stderr, "%s\n", made ? made->error().c_str() : "failed to make the application configuration");
    return kConfigurationFailureStatus;
  }

  auto host = services.make_host(std::move(builder), **made);
  if (!host) {
    std::fprintf(stderr, "error while running TORVIN PDV: %s\n", host.error().c_str());
    return 1;
  }
  return (*host)->run();
}

}  // namespace pdv
