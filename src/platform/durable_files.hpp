#pragma once
// Making file changes last through a power cut: a rename or a deletion is on
// the disk only once the folder that holds the name has been synchronised,
// and the bytes of a deleted file stay readable on the disk unless they were
// overwritten first.

#include <filesystem>

namespace pdv::platform {

// Synchronises the folder's entries (names, renames, deletions) to the disk.
// Best effort: a folder that cannot be opened or synchronised is left as it is.
void sync_folder(const std::filesystem::path& folder);

// Overwrites every byte of the file with zeros and synchronises it, so its
// old content is gone from the disk before the name is removed. Does nothing
// when the file is missing or is not a regular file.
void overwrite_file_content(const std::filesystem::path& file);

}  // namespace pdv::platform
