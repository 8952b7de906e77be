#pragma once
// A file path as UTF-8 text, every byte sequence that is not valid UTF-8
// replaced by U+FFFD.

#include <filesystem>
#include <string>
#include <string_view>

namespace pdv::text {

std::string utf8_lossy(std::string_view bytes);

inline std::string path_to_utf8_lossy(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace pdv::text
