// What a conversion cut short leaves beside the database, at the next open.

#include "database/encrypted_open.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/fakes.hpp"

namespace pdv::database {
namespace {

namespace fs = std::filesystem;
using pdv::testing::TemporaryFolder;

DatabaseKey key_of(std::uint8_t fill) {
  std::array<std::uint8_t, DatabaseKey::kSize> bytes{};
  bytes.fill(fill);
  return DatabaseKey(bytes);
}

fs::path with_suffix(fs::path path, const char* suffix) {
  path += suffix;
  return path;
}

// An unencrypted SQLite file holding one row, as the conversion backs it up.
void write_plaintext(const fs::path& path, std::string_view value) {
  auto plain = Connection::open(path);
  ASSERT_TRUE(plain) << plain.error();
  ASSERT_TRUE(plain->execute_batch("CREATE TABLE legacy (v TEXT); INSERT INTO legacy VALUES ('" + std::string(value) +
                                   "');"));
}

void write_encrypted(const fs::path& path, const DatabaseKey& key, std::string_view value) {
  auto db = open_encrypted_connection(path, key);
  ASSERT_TRUE(db) << db.error();
  ASSERT_TRUE(db->execute_batch("CREATE TABLE legacy (v TEXT); INSERT INTO legacy VALUES ('" + std::string(value) +
                                "');"));
}

std::string legacy_value(Connection& db) { return db.query_value<std::string>("SELECT v FROM legacy").value(); }

// A power cut after both renames of a conversion, before the deletion of the
// backup reached the disk: the encrypted database in place, the unencrypted
// one still under its backup name.
TEST(EncryptedOpen, ABackupLeftBesideADatabaseThatOpensIsErasedAtTheNextOpen) {
  TemporaryFolder folder;
  const fs::path database = folder.path() / "halmek-pdv.sqlite3";
  const DatabaseKey key = key_of(7);
  write_encrypted(database, key, "cifrado");
  write_plaintext(plaintext_backup_path(database), "em claro");
  std::ofstream(with_suffix(plaintext_backup_path(database), "-wal")) << "páginas em claro";
  std::ofstream(encrypted_copy_path(database)) << "cópia de uma tentativa";

  auto opened = open_database_file(database, key);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(legacy_value(*opened), "cifrado");
  for (const fs::path& left : {plaintext_backup_path(database), with_suffix(plaintext_backup_path(database), "-wal"),
                               encrypted_copy_path(database)}) {
    EXPECT_FALSE(fs::exists(left)) << left;
  }
}

// The backup is the one copy of the data while the database beside it does
// not open under the key: it stays, byte for byte, and the start fails as it
// always has.
TEST(EncryptedOpen, ABackupBesideADatabaseThatDoesNotOpenIsKept) {
  TemporaryFolder folder;
  const fs::path database = folder.path() / "halmek-pdv.sqlite3";
  write_encrypted(database, key_of(7), "sob outra chave");
  write_plaintext(plaintext_backup_path(database), "os dados");
  const auto backup_bytes = pdv::testing::read_file_bytes(plaintext_backup_path(database));

  auto opened = open_database_file(database, key_of(9));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(),
            "O banco local está criptografado, mas a chave do cofre do sistema não o desbloqueou: file is not a database");
  ASSERT_TRUE(fs::exists(plaintext_backup_path(database)));
  EXPECT_EQ(pdv::testing::read_file_bytes(plaintext_backup_path(database)), backup_bytes);

  // With the database gone, the next open restores the backup and converts it.
  fs::remove(database);
  auto restored = open_database_file(database, key_of(9));
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(legacy_value(*restored), "os dados");
  EXPECT_FALSE(fs::exists(plaintext_backup_path(database)));
}

}  // namespace
}  // namespace pdv::database
