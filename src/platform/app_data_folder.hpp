#pragma once
// The per-user folder where the program keeps its data, named after the
// application identifier.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pdv::platform {

std::expected<std::filesystem::path, std::string> resolve_app_data_folder(std::string_view identifier);

}  // namespace pdv::platform
