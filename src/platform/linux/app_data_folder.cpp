#include "platform/app_data_folder.hpp"

#include "platform/linux/user_folders.hpp"

namespace pdv::platform {

std::expected<std::filesystem::path, std::string> resolve_app_data_folder(std::string_view identifier) {
  auto base = linux_folders::data_home();
  if (!base) return std::unexpected(base.error());
  return *base / std::filesystem::path(std::string(identifier));
}

}  // namespace pdv::platform
