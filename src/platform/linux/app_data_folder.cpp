/*
 * Joins the identifier onto the folder data_home gives, as a path, so an absolute identifier would
 * replace that folder.
 */
#include "platform/app_data_folder.hpp"

#include "platform/linux/user_folders.hpp"
#include "text/error_flow.hpp"

namespace pdv::platform {

std::expected<std::filesystem::path, std::string> resolve_app_data_folder(std::string_view identifier) {
  PDV_TAKE(base, linux_folders::data_home());
  return *base / std::filesystem::path(std::string(identifier));
}

}  // namespace pdv::platform
