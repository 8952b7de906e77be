#pragma once
// Where the window keeps its website data (cookies above all: the ERP's
// renewal cookie is what lets a restarted terminal renew its sign-in). A
// private folder of its own inside the program's data folder, never beside
// the page's assets.

#include <expected>
#include <filesystem>
#include <string>

namespace pdv::platform::linux_host {

// `app_data_folder`/webview, created (with its parents) when missing and held
// at mode 0700; refused when it is not a folder of the user running the program.
std::expected<std::filesystem::path, std::string> prepare_web_data_folder(const std::filesystem::path& app_data_folder);

// The cookie file inside that folder.
std::filesystem::path cookie_file_of(const std::filesystem::path& web_data_folder);

}  // namespace pdv::platform::linux_host
