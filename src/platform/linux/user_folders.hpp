#pragma once
// The XDG base folders of the user running the program.

#include <expected>
#include <filesystem>
#include <string>

namespace pdv::platform::linux_folders {

// $XDG_DATA_HOME, or ~/.local/share.
std::expected<std::filesystem::path, std::string> data_home();
// $XDG_CONFIG_HOME, or ~/.config.
std::expected<std::filesystem::path, std::string> config_home();

}  // namespace pdv::platform::linux_folders
