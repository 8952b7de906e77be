#include "platform/linux/host_factory.hpp"

#include <cstdio>

#include "app/app_state.hpp"
#include "app/application_configuration.hpp"
#include "platform/app_data_folder.hpp"

namespace pdv::platform {
namespace {

// Stands in for the window until the web view is wired: it runs the start-up
// hook exactly as the desktop host will, then stops with a line saying so.
class StartupOnlyHost final : public WebviewHost, public HostApplication {
 public:
  StartupOnlyHost(HostBuilder builder, std::string identifier)
      : builder_(std::move(builder)), identifier_(std::move(identifier)) {}

  int run() override {
    if (auto ready = builder_.setup(*this); !ready) {
      std::fprintf(stderr, "%s\n", ready.error().c_str());
      return 1;
    }
    std::printf("TORVIN PDV: banco local pronto em %s; a janela ainda não existe nesta versão.\n",
                state_ ? state_->database_path().c_str() : "?");
    return 0;
  }

  std::expected<std::filesystem::path, std::string> app_data_folder() override {
    return resolve_app_data_folder(identifier_);
  }
  void manage(std::shared_ptr<AppState> state) override { state_ = std::move(state); }

 private:
  HostBuilder builder_;
  std::string identifier_;
  std::shared_ptr<AppState> state_;
};

}  // namespace

std::expected<std::unique_ptr<WebviewHost>, std::string> make_desktop_host(HostBuilder builder,
                                                                           const ApplicationConfiguration& configuration) {
  return std::make_unique<StartupOnlyHost>(std::move(builder), configuration.identifier);
}

}  // namespace pdv::platform
