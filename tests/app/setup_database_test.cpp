// The start-up hook against real files: key, encryption, conversion,
// schema and migrations, seed row.

#include "app/setup_database.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "app/application_configuration.hpp"
#include "build_settings.hpp"
#include "database/database_key.hpp"
#include "database/encrypted_open.hpp"
#include "database/schema.hpp"
#include "database/schema_scripts.hpp"
#include "support/fakes.hpp"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using database::Connection;
using testing::FakeHostApplication;
using testing::FakeVault;
using testing::TemporaryFolder;

// Runs the hook against a real folder with a fake vault. Vault, random source and folder outlive a
// single start, so a test can start, release() and start again over the same key and files.
class SetupDatabase : public ::testing::Test {
 protected:
  // Not created by the fixture, so a test can tell whether the hook got as far as making it.
  fs::path data_folder() const { return root.path() / "data"; }
  fs::path database_path() const { return data_folder() / std::string(kDatabaseFileName); }

  std::expected<void, std::string> start() {
    // A new application for each start, as in a new process. After a start whose database was
    // looked into, call release() first, or the old guard would still be the one in use.
    app = std::make_unique<FakeHostApplication>(data_folder());
    return setup_database(*app, vault, random);
  }

  // A connection of the registered state, for looking inside.
  Connection& opened() { return state_guard().connection(); }
  // Locks on first use and keeps the guard until release(), so repeated calls to opened() reach
  // the same connection without locking again.
  AppState::Guard& state_guard() {
    if (!guard) guard.emplace(std::move(*app->state->lock()));
    return *guard;
  }
  void release() {
    // The guard goes before the application through which its state was reached.
    guard.reset();
    app.reset();
  }

  // A plain SQLite file with rows, as an earlier unencrypted version wrote it.
  void write_plaintext_database(const fs::path& path, std::string_view sql) {
    // SQLite creates a missing file but not a missing folder.
    fs::create_directories(path.parent_path());
    auto plain = Connection::open(path);
    ASSERT_TRUE(plain) << plain.error();
    ASSERT_TRUE(plain->execute_batch(sql)) << plain->error().text;
  }

  // Declared first so that it is destroyed last: guard and application are gone before the folder
  // is.
  TemporaryFolder root;
  FakeVault vault;
  testing::CountingRandom random;
  std::unique_ptr<FakeHostApplication> app;
  std::optional<AppState::Guard> guard;
};

TEST_F(SetupDatabase, FirstStartMakesKeyEncryptedFileSchemaAndSeedRow) {
  ASSERT_TRUE(start());
  ASSERT_EQ(vault.entries.count("dnaoxi-fskeng-mwf-d0.com.torvin.pdv"), 1u);
  // The key is 32 bytes long; the wrong-length case below stores 3.
  EXPECT_EQ(vault.entries.begin()->second.size(), 32u);
  EXPECT_EQ(app->state->database_path(), database_path().string());

  Connection& db = opened();
  auto versions = db.query_all("SELECT version FROM schema_migrations ORDER BY version",
                               [](const database::Statement& s) { return s.get<std::int64_t>(0); });
  // The whole list is compared, so a new migration must be added here and to the counts of 8
  // further down.
  EXPECT_EQ(versions.value(), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));

  auto identity = db.query_row("SELECT device_id, installation_id FROM device_identity", [](const database::Statement& s) {
    return std::expected<std::pair<std::string, std::string>, std::string>({*s.get<std::string>(0), *s.get<std::string>(1)});
  });
  ASSERT_TRUE(identity);
  const std::regex hex32("[0-9a-f]{32}");
  EXPECT_TRUE(std::regex_match(identity->first, hex32));
  EXPECT_TRUE(std::regex_match(identity->second, hex32));
  // The two identifiers must come from separate draws, not one value used twice.
  EXPECT_NE(identity->first, identity->second);

  EXPECT_EQ(db.query_value<std::string>("SELECT last_sequence || '/' || singleton FROM sync_sequence").value(), "0/1");
  // Joins the row into one string. In SQL a null operand makes the whole || result null, so this
  // also shows that the joined columns have values. coalesce gives 'nulls' only when the six
  // columns before it are all null.
  auto seed = db.query_value<std::string>(
      "SELECT api_base_url || '|' || touch_mode || auto_fullscreen || simulator_mode || '|' || update_channel || '|' || "
      "printer_mode || '|' || printer_width || auto_print_non_fiscal || auto_print_fiscal || print_copies || "
      "open_drawer_on_cash || '|' || tef_mode || '|' || tef_timeout_seconds || '|' || "
      "coalesce(company_id, terminal_id, printer_name, tef_endpoint, tef_token, configured_at, 'nulls') "
      "FROM terminal_configuration");
  // 111 is touch mode, full screen and simulator, all on. 801111 is a width of 80 followed by the
  // two automatic prints, one copy and the drawer opening on cash.
  EXPECT_EQ(seed.value(), std::string(build_settings::kDefaultApiBaseUrl) + "|111|stable|SIMULATED|801111|DISABLED|45|nulls");
  EXPECT_EQ(db.query_value<std::string>("PRAGMA journal_mode").value(), "wal");
  // SQLite keeps this setting per connection, not in the file, so it has to be read from the
  // connection the hook opened.
  EXPECT_EQ(db.query_value<std::int64_t>("PRAGMA foreign_keys").value(), 1);
}

TEST_F(SetupDatabase, FileIsEncryptedSeenFromOutside) {
  ASSERT_TRUE(start());
  const std::string marker = "texto-distintivo-que-nao-pode-vazar-8431";
  ASSERT_TRUE(opened().execute("INSERT INTO local_logs (level, category, message) VALUES ('INFO', 'x', ?1)", marker));
  // Moves the row from the -wal into the main file, so that the search below looks at a file that
  // really holds it.
  ASSERT_TRUE(opened().execute_batch("PRAGMA wal_checkpoint(TRUNCATE);"));
  release();

  auto header = testing::read_file_bytes(database_path());
  ASSERT_GE(header.size(), 16u);
  // An unencrypted SQLite file starts with these 15 characters.
  EXPECT_NE(std::string(header.begin(), header.begin() + 15), "SQLite format 3");
  for (const char* suffix : {"", "-wal"}) {
    fs::path file = database_path();
    file += suffix;
    // The -wal may be gone once the last connection has closed.
    if (fs::exists(file)) {
      EXPECT_FALSE(testing::file_contains(file, marker)) << file;
    }
  }
}

// Takes a snapshot of migration times and identity, edits the configuration row, and starts again.
// Repeated migrations or a second seeding would show as new times, other identifiers, a reset
// address or a second row.
TEST_F(SetupDatabase, SecondStartChangesNothingAndKeepsEditedRow) {
  ASSERT_TRUE(start());
  const char* snapshot_sql =
      "SELECT (SELECT group_concat(version || applied_at) FROM schema_migrations) || '#' || "
      "(SELECT device_id || installation_id || created_at FROM device_identity)";
  std::string before = opened().query_value<std::string>(snapshot_sql).value();
  ASSERT_TRUE(opened().execute("UPDATE terminal_configuration SET api_base_url = 'https://outro.example.net/api', "
                               "terminal_name = 'Caixa 2'"));
  release();

  ASSERT_TRUE(start());
  // Still the one write of the first start: the key was read back, not made anew.
  EXPECT_EQ(vault.writes, 1);
  EXPECT_EQ(opened().query_value<std::string>(snapshot_sql).value(), before);
  EXPECT_EQ(opened().query_value<std::string>("SELECT api_base_url || terminal_name FROM terminal_configuration").value(),
            "https://outro.example.net/apiCaixa 2");
  EXPECT_EQ(opened().query_value<std::int64_t>("SELECT count(*) FROM terminal_configuration").value(), 1);
}

// Each refusal has its own text, and the cause given by the vault follows it. The store failure is
// reached because an empty vault makes the hook create a key and try to save it.
TEST_F(SetupDatabase, VaultFailuresStopBeforeTheFileIsTouched) {
  struct Case {
    const char* name;
    std::function<void(FakeVault&)> arrange;
    std::string expected;
  };
  const Case cases[] = {
      {"wrong length", [](FakeVault& v) { v.entries["dnaoxi-fskeng-mwf-d0.com.torvin.pdv"] = {1, 2, 3}; },
       "Cofre seguro: A chave local do PDV armazenada no sistema possui formato inválido"},
      {"handle refused", [](FakeVault& v) { v.refuse_entry = "nome inválido"; },
       "Cofre seguro: Não foi possível acessar o cofre seguro do sistema: nome inválido"},
      {"read failure", [](FakeVault& v) { v.read_error = "acesso negado"; },
       "Cofre seguro: Não foi possível recuperar a chave local no cofre do sistema: acesso negado"},
      {"store failure", [](FakeVault& v) { v.write_error = "disco cheio"; },
       "Cofre seguro: Não foi possível proteger a chave local no cofre do sistema: disco cheio"},
  };
  for (const Case& c : cases) {
    // A new vault per case, so one arranged failure does not carry over to the next.
    vault = FakeVault{};
    c.arrange(vault);
    auto started = start();
    ASSERT_FALSE(started) << c.name;
    EXPECT_EQ(started.error(), c.expected) << c.name;
    // The folder is still missing, which shows that the key is obtained before anything is created
    // on disk.
    EXPECT_FALSE(fs::exists(data_folder())) << c.name;
  }
}

TEST_F(SetupDatabase, UnresolvableFolderGivesTheHostsOwnError) {
  app = std::make_unique<FakeHostApplication>(data_folder());
  // Set on an application made by hand, because start() would replace it with a new one.
  app->folder_error = "sem pasta";
  auto started = setup_database(*app, vault, random);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "sem pasta");
}

TEST_F(SetupDatabase, FolderThatCannotBeCreatedGivesSystemText) {
  // An ordinary file stands where a parent folder is needed, so creating the folder fails.
  std::ofstream(root.path() / "blocker") << "x";
  app = std::make_unique<FakeHostApplication>(root.path() / "blocker" / "data");
  auto started = setup_database(*app, vault, random);
  ASSERT_FALSE(started);
  // A search limited to position 0 tests for a prefix. The rest is the system's own wording, so
  // the next line asks only that something follows the 8 characters of "SQLite: ".
  EXPECT_EQ(started.error().rfind("SQLite: ", 0), 0u) << started.error();
  EXPECT_GT(started.error().size(), 8u);
}

TEST_F(SetupDatabase, LostKeyOverEncryptedFileStopsAndLeavesFileUntouched) {
  ASSERT_TRUE(start());
  release();
  auto before = testing::read_file_bytes(database_path());
  // An empty vault looks like a first start, but the file on disk is already encrypted under the
  // lost key.
  vault.entries.clear();

  // Two attempts, because the first may leave a new key in the vault. The second must then fail in
  // the same way and not take that key as the right one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto started = start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(),
              "SQLite: O banco local está criptografado, mas a chave do cofre do sistema não o desbloqueou: "
              "file is not a database");
  }
  // Byte for byte the same: the owner can still open the file if the old key is recovered.
  EXPECT_EQ(testing::read_file_bytes(database_path()), before);
}

TEST_F(SetupDatabase, PlaintextDatabaseWithRowsOnlyInItsWalIsConverted) {
  fs::create_directories(data_folder());
  {
    auto plain = Connection::open(database_path());
    // With automatic checkpoints off, the table and its row stay in the -wal while the connection
    // is open.
    ASSERT_TRUE(plain->execute_batch(
        "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
        "CREATE TABLE legacy (v TEXT); INSERT INTO legacy VALUES ('linha-no-wal');"));
    // Leave the rows in the -wal: close without a checkpoint.
    sqlite3_db_config(plain->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  fs::path wal = database_path();
  wal += "-wal";
  // Proves the arrangement: without a filled -wal the test would pass without testing anything.
  ASSERT_TRUE(fs::exists(wal));
  ASSERT_GT(fs::file_size(wal), 0u);

  ASSERT_TRUE(start()) << "conversion";
  // A conversion that copied just the main file would lose this row.
  EXPECT_EQ(opened().query_value<std::string>("SELECT v FROM legacy").value(), "linha-no-wal");
  // Neither the encrypted copy nor the plaintext backup may remain; the backup would leave the old
  // rows readable on disk.
  EXPECT_FALSE(fs::exists(database::encrypted_copy_path(database_path())));
  EXPECT_FALSE(fs::exists(database::plaintext_backup_path(database_path())));
  release();
  auto converted = testing::read_file_bytes(database_path());
  ASSERT_GE(converted.size(), 15u);
  EXPECT_NE(std::string(converted.begin(), converted.begin() + 15), "SQLite format 3");
}

TEST_F(SetupDatabase, ConversionWorksInFolderWithSingleQuote) {
  // An apostrophe in a path would end an SQL string literal early if it were not doubled. The
  // application is made by hand because start() uses the fixture's own folder.
  app = std::make_unique<FakeHostApplication>(root.path() / "d'Ávila");
  write_plaintext_database(root.path() / "d'Ávila" / kDatabaseFileName, "CREATE TABLE legacy (v); INSERT INTO legacy VALUES (42);");
  ASSERT_TRUE(setup_database(*app, vault, random));
  EXPECT_EQ(opened().query_value<std::int64_t>("SELECT v FROM legacy").value(), 42);
}

// Both side files hold text that is no database. The rows must come from the main file, and the
// leftovers must neither block the conversion nor survive it.
TEST_F(SetupDatabase, StaleCopyAndBackupOfInterruptedAttemptAreReplaced) {
  write_plaintext_database(database_path(), "CREATE TABLE legacy (v); INSERT INTO legacy VALUES ('original');");
  std::ofstream(database::encrypted_copy_path(database_path())) << "lixo de uma tentativa anterior";
  std::ofstream(database::plaintext_backup_path(database_path())) << "backup antigo";
  ASSERT_TRUE(start());
  EXPECT_EQ(opened().query_value<std::string>("SELECT v FROM legacy").value(), "original");
  EXPECT_FALSE(fs::exists(database::encrypted_copy_path(database_path())));
  EXPECT_FALSE(fs::exists(database::plaintext_backup_path(database_path())));
}

// The state after the original was renamed to the backup and before the encrypted copy took its
// place. The backup then holds the sole copy of the rows, so a start that simply made a new
// database would lose them.
TEST_F(SetupDatabase, BackupLeftBetweenTheTwoRenamesIsRestoredAndConverted) {
  write_plaintext_database(database::plaintext_backup_path(database_path()),
                           "CREATE TABLE legacy (v); INSERT INTO legacy VALUES ('salvo');");
  ASSERT_FALSE(fs::exists(database_path()));
  ASSERT_TRUE(start());
  EXPECT_EQ(opened().query_value<std::string>("SELECT v FROM legacy").value(), "salvo");
  EXPECT_FALSE(fs::exists(database::plaintext_backup_path(database_path())));
}

// A file of zero bytes has no header to show whether it is plain or encrypted. It is treated as a
// new database and gets the full set of migrations.
TEST_F(SetupDatabase, EmptyFileBecomesNewEncryptedDatabase) {
  fs::create_directories(data_folder());
  std::ofstream(database_path()).close();
  ASSERT_TRUE(start());
  EXPECT_EQ(opened().query_value<std::int64_t>("SELECT count(*) FROM schema_migrations").value(), 8);
}

// A file written by a version that stopped at migration 5, under the key.
class FromVersionFive : public SetupDatabase {
 protected:
  // Takes the key from the fixture's vault, so the later start() finds the same one. The
  // connection closes on return, before the hook opens the file.
  void write_version_five(std::string_view api_address, std::string_view extra_sql = "") {
    fs::create_directories(data_folder());
    auto key = database::load_or_create_database_key(vault, random);
    ASSERT_TRUE(key);
    auto db = database::open_encrypted_connection(database_path(), *key);
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(database::apply_schema(*db));
    for (const auto& m : database::migration_scripts()) {
      // Leaving the loop here relies on the scripts being listed in rising version order.
      if (m.version > 5) break;
      ASSERT_TRUE(database::apply_migration(*db, m.version, m.text)) << m.version;
    }
    // Just these two columns are given; the printer and card columns do not exist yet at this
    // version.
    ASSERT_TRUE(db->execute("INSERT INTO terminal_configuration (singleton, api_base_url) VALUES (1, ?1)",
                            std::string(api_address)));
    if (!extra_sql.empty()) {
      ASSERT_TRUE(db->execute_batch(extra_sql)) << db->error().text;
    }
  }
};

TEST_F(FromVersionFive, EarlierAddressWithSlashMovesAndRowGainsNewColumns) {
  // The slash makes the stored address differ from the constant by one character; it must still be
  // recognised and replaced by the default.
  write_version_five(std::string(build_settings::kEarlierApiBaseUrl) + "/");
  ASSERT_TRUE(start());
  EXPECT_EQ(opened().query_value<std::string>(
                    "SELECT api_base_url || '|' || printer_mode || printer_width || tef_mode || tef_timeout_seconds "
                    "FROM terminal_configuration")
                .value(),
            std::string(build_settings::kDefaultApiBaseUrl) + "|SIMULATED80DISABLED45");
  EXPECT_EQ(opened().query_value<std::int64_t>("SELECT max(version) FROM schema_migrations").value(), 8);
}

// The final slash stays too: an address that is not the earlier default is not tidied in passing.
TEST_F(FromVersionFive, AddressOfAnotherServerIsKept) {
  write_version_five("https://meu-servidor.example.net/api/");
  ASSERT_TRUE(start());
  EXPECT_EQ(opened().query_value<std::string>("SELECT api_base_url FROM terminal_configuration").value(),
            "https://meu-servidor.example.net/api/");
}

TEST_F(FromVersionFive, FailedColumnMigrationLeavesNothingHalfDone) {
  // A column already present makes the tenth ALTER of the printer and card
  // columns fail: none of the earlier nine may stay behind.
  write_version_five("https://x.example.net", "ALTER TABLE terminal_configuration ADD COLUMN tef_token TEXT;");
  auto started = start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "SQLite: duplicate column name: tef_token");
  // Lets go of the failed start before the file is opened by hand.
  app.reset();

  auto key = database::load_or_create_database_key(vault, random);
  auto db = database::open_encrypted_connection(database_path(), *key);
  ASSERT_TRUE(db);
  // printer_mode must be absent and the version still 5. A column left behind would make the next
  // start fail on a duplicate name even after the cause was removed.
  EXPECT_EQ(db->query_value<std::int64_t>(
                    "SELECT count(*) FROM pragma_table_info('terminal_configuration') WHERE name = 'printer_mode'")
                .value(),
            0);
  EXPECT_EQ(db->query_value<std::int64_t>("SELECT max(version) FROM schema_migrations").value(), 5);
}

}  // namespace
}  // namespace pdv
