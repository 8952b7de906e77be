/*
 * Finds the user's data and configuration base folders by trying the XDG variable, then HOME, then
 * the password database, accepting absolute paths only. Nothing is created or looked up on disk at
 * the resulting path.
 */
#include "platform/linux/user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "text/error_flow.hpp"

namespace pdv::platform::linux_folders {
namespace {

std::expected<std::filesystem::path, std::string> home_folder() {
  // An empty HOME fails the '/' test just as a relative one does, and falls through to the
  // password entry.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::filesystem::path(home);
  }
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                entry->pw_dir[0] == '/') {
    return std::filesystem::path(entry->pw_dir);
  }
  return std::unexpected(std::string("Não foi possível determinar a pasta pessoal do usuário"));
}

// An XDG variable counts only when it holds an absolute path.
std::expected<std::filesystem::path, std::string> xdg_folder(const char* variable, const char* fallback) {
  // With XDG_DATA_HOME set to "data" and HOME to "/home/u", the variable is ignored and the result
  // is /home/u/.local/share.
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return std::filesystem::path(value);
  }
  PDV_TAKE(home, home_folder());
  return *home / fallback;
}

}  // namespace

std::expected<std::filesystem::path, std::string> data_home() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }
std::expected<std::filesystem::path, std::string> config_home() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

}  // namespace pdv::platform::linux_folders
