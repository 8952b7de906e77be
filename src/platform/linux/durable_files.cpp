/*
 * Flushes a folder's entries to disk, and writes zeros over a regular file's present length. Both
 * functions return nothing and stop silently on failure, so callers cannot tell whether the work
 * was done.
 */
#include "platform/durable_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace pdv::platform {

void sync_folder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which stands for the current folder.
  const std::filesystem::path name = folder.empty() ? std::filesystem::path(".") : folder;
  int descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  (void)::fsync(descriptor);
  ::close(descriptor);
}

void overwrite_file_content(const std::filesystem::path& file) {
  // O_NOFOLLOW makes the open fail on a symbolic link, so its target is not overwritten.
  int descriptor = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) return;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return;
  }
  static const std::array<char, 65536> zeros{};
  off_t remaining = status.st_size;
  off_t offset = 0;
  while (remaining > 0) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<off_t>(remaining, zeros.size()));
    ssize_t written = ::pwrite(descriptor, zeros.data(), chunk, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A write may be shorter than asked, so only the bytes written count.
    offset += written;
    remaining -= written;
  }
  (void)::fdatasync(descriptor);
  ::close(descriptor);
}

}  // namespace pdv::platform
