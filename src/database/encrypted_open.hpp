#pragma once
// Opening the local database under its key, and the one-time conversion of a
// database file that was written without encryption.

#include <expected>
#include <filesystem>
#include <string>

#include "database/connection.hpp"
#include "database/database_key.hpp"

namespace pdv::database {

// Side files of a conversion, beside the database file.
std::filesystem::path encrypted_copy_path(const std::filesystem::path& database);
std::filesystem::path plaintext_backup_path(const std::filesystem::path& database);

// Opens (creating when missing) and proves the key with a read of sqlite_master.
std::expected<Connection, std::string> open_encrypted_connection(const std::filesystem::path& path,
                                                                 const DatabaseKey& key);

// The open step of start-up: a new file, an encrypted file, or an unencrypted
// file converted once.
std::expected<Connection, std::string> open_database_file(const std::filesystem::path& path, const DatabaseKey& key);

std::expected<void, std::string> convert_plaintext_database(const std::filesystem::path& path, const DatabaseKey& key);

// Deletes "{path}-wal" and "{path}-shm"; errors ignored.
void remove_sqlite_side_files(const std::filesystem::path& path);
// Deletes the file, then its side files; errors ignored.
void remove_sqlite_files(const std::filesystem::path& path);

}  // namespace pdv::database
