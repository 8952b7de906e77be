#include "database/encrypted_open.hpp"

#include <openssl/crypto.h>

#include <system_error>

#include "platform/durable_files.hpp"
#include "text/error_flow.hpp"

namespace pdv::database {
namespace {

namespace fs = std::filesystem;

fs::path with_suffix(const fs::path& path, const char* suffix) {
  fs::path result = path;
  result += suffix;
  return result;
}

fs::path side_file(const fs::path& database, const char* kind) {
  std::string name = database.filename().string();
  if (name.empty()) name = "torvin-pdv.sqlite3";
  return database.parent_path() / (name + "." + kind);
}

// Wipes SQL text that carried the key before its memory is released.
struct SecretText {
  std::string text;
  ~SecretText() { OPENSSL_cleanse(text.data(), text.size()); }
};

void remove_ignoring_errors(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

std::string doubled_single_quotes(const std::string& text) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out;
}

// A rename or a deletion beside the database, made to last: without this a
// power cut can undo it after the conversion has gone on.
std::error_code rename_durably(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (!error) platform::sync_folder(to.parent_path());
  return error;
}

// The unencrypted database under its backup name, with its side files: each
// one's bytes are overwritten before its name goes, since a deleted file's
// blocks keep the customer's data readable on the disk.
void erase_plaintext_backup(const fs::path& database) {
  const fs::path backup = plaintext_backup_path(database);
  for (const fs::path& file : {backup, with_suffix(backup, "-wal"), with_suffix(backup, "-shm")}) {
    platform::overwrite_file_content(file);
    remove_ignoring_errors(file);
  }
  platform::sync_folder(database.parent_path());
}

// What a conversion that was cut short may have left beside a database that
// now opens under the key: the backup (a whole copy in the clear) and the
// encrypted copy with their side files.
void remove_conversion_leftovers(const fs::path& database) {
  std::error_code ignored;
  const fs::path copy = encrypted_copy_path(database);
  const bool any = fs::exists(plaintext_backup_path(database), ignored) || fs::exists(copy, ignored) ||
                   fs::exists(with_suffix(copy, "-wal"), ignored);
  if (!any) return;
  remove_sqlite_files(copy);
  erase_plaintext_backup(database);
}

std::expected<std::int64_t, std::string> count_schema_rows(Connection& connection) {
  return connection.query_value<std::int64_t>("SELECT count(*) FROM sqlite_master");
}

}  // namespace

fs::path encrypted_copy_path(const fs::path& database) { return side_file(database, "encrypted-migration"); }
fs::path plaintext_backup_path(const fs::path& database) { return side_file(database, "plaintext-migration-backup"); }

void remove_sqlite_side_files(const fs::path& path) {
  remove_ignoring_errors(with_suffix(path, "-wal"));
  remove_ignoring_errors(with_suffix(path, "-shm"));
}

void remove_sqlite_files(const fs::path& path) {
  remove_ignoring_errors(path);
  remove_sqlite_side_files(path);
}

std::expected<Connection, std::string> open_encrypted_connection(const fs::path& path, const DatabaseKey& key) {
  PDV_TAKE(connection, Connection::open(path));
  SecretText batch{"PRAGMA key = \"" + key.raw_key_literal() + "\"; PRAGMA cipher_memory_security = ON;"};
  if (auto keyed = connection->execute_batch(batch.text); !keyed) {
    connection->close();
    return std::unexpected(keyed.error());
  }
  if (auto proved = count_schema_rows(*connection); !proved) {
    connection->close();
    return std::unexpected(proved.error());
  }
  return std::move(*connection);
}

std::expected<Connection, std::string> open_database_file(const fs::path& path, const DatabaseKey& key) {
  std::error_code error;
  bool exists = fs::exists(fs::symlink_status(path, error)) && !error;
  if (!exists) {
    // A conversion that stopped between its two renames leaves only the
    // backup: put it back so its rows are converted, not replaced by an
    // empty database.
    fs::path backup = plaintext_backup_path(path);
    std::error_code backup_error;
    if (fs::is_regular_file(backup, backup_error)) {
      if (std::error_code rename_error = rename_durably(backup, path)) return std::unexpected(rename_error.message());
      remove_sqlite_side_files(backup);
      return open_database_file(path, key);
    }
    auto created = open_encrypted_connection(path, key);
    if (created) remove_conversion_leftovers(path);
    return created;
  }

  std::uintmax_t size = fs::file_size(path, error);
  if (error) return std::unexpected(error.message());

  auto keyed = open_encrypted_connection(path, key);
  if (keyed) {
    // Only once the key has opened the database: until then a backup may be
    // the one copy of the data there is.
    remove_conversion_leftovers(path);
    return keyed;
  }
  if (size == 0) return std::unexpected(keyed.error());

  bool plaintext = false;
  if (auto probe = Connection::open(path); probe) {
    plaintext = count_schema_rows(*probe).has_value();
    probe->close();
  }
  if (!plaintext) {
    return std::unexpected("O banco local está criptografado, mas a chave do cofre do sistema não o desbloqueou: " +
                           keyed.error());
  }

  PDV_CHECK(convert_plaintext_database(path, key));
  return open_encrypted_connection(path, key);
}

std::expected<void, std::string> convert_plaintext_database(const fs::path& path, const DatabaseKey& key) {
  const fs::path copy = encrypted_copy_path(path);
  const fs::path backup = plaintext_backup_path(path);

  remove_sqlite_files(copy);
  remove_sqlite_files(backup);

  {
    PDV_TAKE(plain, Connection::open(path));
    if (auto checkpoint = plain->execute_batch("PRAGMA wal_checkpoint(TRUNCATE);"); !checkpoint) {
      plain->close();
      return std::unexpected(checkpoint.error());
    }
    SecretText batch{"ATTACH DATABASE '" + doubled_single_quotes(copy.string()) + "' AS encrypted KEY \"" +
                     key.raw_key_literal() + "\";\nSELECT sqlcipher_export('encrypted');\nDETACH DATABASE encrypted;"};
    if (auto exported = plain->execute_batch(batch.text); !exported) {
      plain->close();
      return std::unexpected("Falha ao criptografar o banco local existente: " + exported.error().text);
    }
    plain->close();
  }

  remove_sqlite_side_files(path);

  if (std::error_code error = rename_durably(path, backup)) return std::unexpected(error.message());

  if (std::error_code error = rename_durably(copy, path)) {
    (void)rename_durably(backup, path);
    return std::unexpected(error.message());
  }

  auto proved = open_encrypted_connection(path, key);
  if (!proved) {
    remove_ignoring_errors(path);
    (void)rename_durably(backup, path);
    return std::unexpected("A verificação do banco local criptografado falhou: " + proved.error());
  }
  proved->close();
  erase_plaintext_backup(path);
  return {};
}

}  // namespace pdv::database
