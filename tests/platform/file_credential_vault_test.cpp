// The credential vault of this machine: private files, atomic writes, names
// that cannot leave the folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/linux/file_credential_vault.hpp"
#include "support/fakes.hpp"

namespace pdv::platform {
namespace {

TEST(FileCredentialVault, StoresSecretInPrivateFileAndReadsItBack) {
  testing::TemporaryFolder root;
  FileCredentialVault vault(root.path() / "config" / "credential-vault");
  EXPECT_EQ(vault.read_secret("a.b").outcome, VaultSecret::Outcome::no_entry);

  std::vector<std::uint8_t> secret = {0, 1, 2, 255, '\n'};
  ASSERT_TRUE(vault.write_secret("dnaoxi-fskeng-mwf-d0.com.torvin.pdv", "dnaoxi-fskeng-mwf-d0", secret));
  VaultSecret read = vault.read_secret("dnaoxi-fskeng-mwf-d0.com.torvin.pdv");
  ASSERT_EQ(read.outcome, VaultSecret::Outcome::found);
  EXPECT_EQ(read.secret, secret);

  struct stat folder_info {}, file_info {};
  ASSERT_EQ(::stat((root.path() / "config" / "credential-vault").c_str(), &folder_info), 0);
  ASSERT_EQ(::stat(vault.entry_path("dnaoxi-fskeng-mwf-d0.com.torvin.pdv").c_str(), &file_info), 0);
  EXPECT_EQ(folder_info.st_mode & 0777, 0700u);
  EXPECT_EQ(file_info.st_mode & 0777, 0600u);
}

TEST(FileCredentialVault, TargetNamesStayInsideTheFolder) {
  testing::TemporaryFolder root;
  FileCredentialVault vault(root.path() / "v");
  for (std::string_view target : {"../escape", "..", "a/b", ".hidden"}) {
    auto path = vault.entry_path(target);
    EXPECT_EQ(path.parent_path(), root.path() / "v") << target;
    EXPECT_NE(path.filename().string().front(), '.') << target;
  }
}

// A stored secret is found again only under the very name it was written to,
// so each target's file name is pinned byte for byte, escapes upper-case.
TEST(FileCredentialVault, FileNamesKeepTheirEscapes) {
  testing::TemporaryFolder root;
  FileCredentialVault vault(root.path() / "v");
  const struct {
    std::string_view target;
    std::string_view file_name;
  } cases[] = {
      {"dnaoxi-fskeng-mwf-d0.com.torvin.pdv", "dnaoxi-fskeng-mwf-d0.com.torvin.pdv"},
      {"a_b-9.Z", "a_b-9.Z"},
      {".hidden", "%2Ehidden"},
      {"..", "%2E."},
      {"a/b", "a%2Fb"},
      {"a b:c", "a%20b%3Ac"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"", "%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vault.entry_path(c.target), root.path() / "v" / c.file_name) << c.target;
  }
}

}  // namespace
}  // namespace pdv::platform
