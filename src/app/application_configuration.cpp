#include "app/application_configuration.hpp"

namespace pdv {

std::expected<ApplicationConfiguration, std::string> make_application_configuration() {
  ApplicationConfiguration configuration;
  configuration.identifier = std::string(kApplicationIdentifier);
  configuration.main_window = WindowConfiguration{
      .label = "main",
      .title = "TORVIN PDV",
      .width = 1280,
      .height = 800,
      .min_width = 1024,
      .min_height = 640,
      .fullscreen = true,
  };
  return configuration;
}

}  // namespace pdv
