/*
 * Stores each secret as raw bytes in a file whose name is derived from the target. Reading and
 * writing both go through entry_path, so they agree on that name. A write first makes sure the
 * folder is a private directory of the current user, then fills a temporary file and renames it
 * into place. A read does not create or check the folder. Failures come back as values carrying
 * the system's error text, so errno must be read before another call changes it.
 */
#include "platform/linux/file_credential_vault.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/user_folders.hpp"
#include "text/error_flow.hpp"
#include "text/hex.hpp"

namespace pdv::platform {
namespace {

std::string system_error_text() { return std::string(std::strerror(errno)); }

// Target names become file names: letters, digits, '-', '_' and '.' stay,
// everything else (and a leading '.') is escaped as %XX, so no target can
// name a path outside the folder.
std::string file_name_of(std::string_view target) {
  std::string name;
  for (std::size_t i = 0; i < target.size(); ++i) {
    auto c = static_cast<unsigned char>(target[i]);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || (c == '.' && i > 0);
    if (plain) {
      name.push_back(static_cast<char>(c));
    } else {
      // "erp user" becomes "erp%20user"; '%' is escaped as well, so different targets keep
      // different names.
      text::append_percent_escape(name, c);
    }
  }
  // An empty target still needs a file name, and a lone '%' cannot clash with an escape, which has
  // two digits after it.
  return name.empty() ? std::string("%") : name;
}

std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder.parent_path(), error);
  if (error) return std::unexpected(error.message());
  // An existing path is accepted here because the checks below decide whether it is usable.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(system_error_text());
  struct stat info {};
  // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
  // test.
  if (::lstat(folder.c_str(), &info) != 0) return std::unexpected(system_error_text());
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return std::unexpected("a pasta do cofre não pertence ao usuário: " + folder.string());
  }
  // Covers a folder that already existed with other permissions, and a umask that removed owner
  // bits from the new one.
  if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    return std::unexpected(system_error_text());
  }
  return {};
}

// A write may take only part of the data, so the loop advances by what was taken; an interrupted
// call is repeated.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

FileCredentialVault::FileCredentialVault(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path FileCredentialVault::entry_path(std::string_view target) const {
  return folder_ / file_name_of(target);
}

std::expected<void, std::string> FileCredentialVault::open_entry(std::string_view service, std::string_view account) {
  if (service.empty() || account.empty()) return std::unexpected(std::string("nome de credencial vazio"));
  return {};
}

VaultSecret FileCredentialVault::read_secret(std::string_view target) {
  VaultSecret result;
  int fd = ::open(entry_path(target).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A folder not yet created also gives ENOENT, so a vault never written to reports no entry
    // rather than an error.
    if (errno == ENOENT) {
      result.outcome = VaultSecret::Outcome::no_entry;
    } else {
      result.outcome = VaultSecret::Outcome::error;
      result.error = system_error_text();
    }
    return result;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      result.outcome = VaultSecret::Outcome::error;
      result.error = system_error_text();
      ::close(fd);
      return result;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::close(fd);
  result.outcome = VaultSecret::Outcome::found;
  result.secret = std::move(bytes);
  return result;
}

std::expected<void, std::string> FileCredentialVault::write_secret(std::string_view target, std::string_view,
                                                                   const std::vector<std::uint8_t>& secret) {
  if (auto folder = ensure_private_folder(folder_); !folder) return folder;
  // Written beside the entry and renamed over it, so a crash never leaves a
  // half-written secret behind.
  std::filesystem::path final_path = entry_path(target);
  std::filesystem::path temporary = final_path;
  temporary += ".partial";
  ::unlink(temporary.c_str());
  // O_EXCL requires a new file, hence the unlink of any leftover before it.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(system_error_text());
  // The data is flushed before the rename, so the final name does not point to contents still
  // unwritten.
  bool ok = write_all(fd, secret.data(), secret.size()) && ::fsync(fd) == 0;
  std::string failure = ok ? std::string() : system_error_text();
  ::close(fd);
  if (ok && ::rename(temporary.c_str(), final_path.c_str()) != 0) {
    ok = false;
    failure = system_error_text();
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return std::unexpected(failure);
  }
  // Flushing the folder makes the rename itself durable; this is best effort, as the new secret is
  // already in place.
  int folder_fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return {};
}

std::expected<std::unique_ptr<CredentialVault>, std::string> open_user_credential_vault() {
  PDV_TAKE(config, linux_folders::config_home());
  return std::make_unique<FileCredentialVault>(*config / "credential-vault");
}

}  // namespace pdv::platform
