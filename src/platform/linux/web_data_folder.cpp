/*
 * Prepares the folder for website data in a fixed order: parents, the folder itself, a check of
 * what stands at that path, then its mode. A failing step ends the work with a message naming the
 * folder and the reason.
 */
#include "platform/linux/web_data_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pdv::platform::linux_host {

std::expected<std::filesystem::path, std::string> prepare_web_data_folder(const std::filesystem::path& app_data_folder) {
  const std::filesystem::path folder = app_data_folder / "webview";
  const auto failed = [&folder](std::string_view why) {
    return std::unexpected("não foi possível preparar a pasta de dados da janela " + folder.string() + ": " +
                           std::string(why));
  };
  std::error_code error;
  std::filesystem::create_directories(app_data_folder, error);
  if (error) return failed(error.message());
  // Plain mkdir gives a new folder its narrow mode from the start. EEXIST is let through because
  // the checks below decide whether the existing entry is acceptable.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return failed(std::strerror(errno));
  struct stat info {};
  // lstat: a link planted in its place would send the cookies elsewhere.
  if (::lstat(folder.c_str(), &info) != 0) return failed(std::strerror(errno));
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return failed("não é uma pasta do usuário");
  // Comes after the lstat check because chmod follows links; an existing folder at 0755 is
  // narrowed to 0700.
  if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return failed(std::strerror(errno));
  return folder;
}

std::filesystem::path cookie_file_of(const std::filesystem::path& web_data_folder) {
  return web_data_folder / "cookies.sqlite";
}

}  // namespace pdv::platform::linux_host
