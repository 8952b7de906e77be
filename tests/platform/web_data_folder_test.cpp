// The window's website-data folder: private, inside the program's data
// folder, and never a link or a stranger's folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/web_data_folder.hpp"
#include "support/fakes.hpp"

namespace pdv::platform::linux_host {
namespace {

// lstat looks at the path itself, so a link would show its own mode and not its target's. The mask
// drops the file type bits.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

TEST(WebDataFolder, CreatesAPrivateFolderInsideTheDataFolderAndKeepsIt) {
  testing::TemporaryFolder root;
  // Neither "share" nor the folder below it exists yet, so the call has to create the parents too.
  const auto data = root.path() / "share" / "com.halmek.pdv";
  auto folder = prepare_web_data_folder(data);
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, data / "webview");
  EXPECT_EQ(mode_of(*folder), 0700u);
  EXPECT_EQ(cookie_file_of(*folder).parent_path(), *folder);

  // A second start finds what the first left, and tightens a loosened mode.
  std::filesystem::permissions(*folder, std::filesystem::perms::owner_all | std::filesystem::perms::others_read);
  { std::ofstream(cookie_file_of(*folder)) << "kept"; }
  // The mode is 0704 at this point. The call must bring it back to 0700 without emptying the
  // folder, so the cookie file survives.
  auto again = prepare_web_data_folder(data);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(mode_of(*again), 0700u);
  EXPECT_TRUE(std::filesystem::exists(cookie_file_of(*again)));
}

// Whatever already holds the name "webview" must be a real folder, or the call fails.
TEST(WebDataFolder, RefusesALinkOrAFileInItsPlace) {
  testing::TemporaryFolder root;
  const auto data = root.path() / "data";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(root.path() / "elsewhere");
  // The link leads to a real directory, so a check that follows links would accept it.
  std::filesystem::create_directory_symlink(root.path() / "elsewhere", data / "webview");
  auto linked = prepare_web_data_folder(data);
  ASSERT_FALSE(linked);
  EXPECT_NE(linked.error().find("não é uma pasta do usuário"), std::string::npos) << linked.error();

  const auto other = root.path() / "other";
  std::filesystem::create_directories(other);
  { std::ofstream(other / "webview") << "not a folder"; }
  // Here a regular file holds the name.
  EXPECT_FALSE(prepare_web_data_folder(other));
}

}  // namespace
}  // namespace pdv::platform::linux_host
