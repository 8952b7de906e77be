/*
 * Checks what the program reads at its start, and how storing or deleting the local session
 * changes it. The tests work on a freshly started database: the store and delete functions write
 * through the shared state, and read_bootstrap_result then gathers identity, configuration,
 * session, sync counts and path from it. A missing session is a normal result, while a missing
 * identity or configuration row fails the whole read. The JSON written from the result and the
 * JSON reader for a session are compared by exact text, so changing a key or a message breaks
 * these tests.
 */
#include "database/device_session.hpp"

#include <gtest/gtest.h>

#include "support/database_fixture.hpp"

namespace pdv::database {
namespace {

// The initializer is positional, so reordering the fields of LocalSession would silently mix up
// these texts. Only the sixth value, the last online time, may be absent.
LocalSession sample_session() {
  return {"tenant-1", "user-1", "ana@example.com", "Ana", "2030-01-01T00:00:00.000Z", "2024-05-01T12:00:00.000Z"};
}

// The device id must be 32 lowercase hexadecimal digits, and it must differ from the installation
// id.
TEST(Bootstrap, AFreshDatabaseGivesTheIdentityTheDefaultsAndNoSession) {
  testing::StartedDatabase started;
  auto result = read_bootstrap_result(started.state());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->device.device_id.size(), 32u);
  EXPECT_EQ(result->device.device_id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(result->device.installation_id.size(), 32u);
  EXPECT_NE(result->device.device_id, result->device.installation_id);
  EXPECT_EQ(result->configuration, default_terminal_configuration());
  EXPECT_FALSE(result->session);
  EXPECT_EQ(result->sync, SyncStatus{});
  EXPECT_EQ(result->database_path, started.state().database_path());

  // ordered_json keeps the keys as they were written. The plain json type sorts them, which would
  // hide a change in the order checked below.
  auto json = nlohmann::ordered_json::parse(bootstrap_result_to_json(*result));
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"device", "configuration", "session", "sync", "databasePath", "native"}));
  EXPECT_TRUE(json["session"].is_null());
  EXPECT_EQ(json["native"], true);
  EXPECT_EQ(json["sync"].dump(), R"({"pending":0,"failed":0,"deadLetter":0,"lastSyncedAt":null,"lastAttemptAt":null})");
  EXPECT_EQ(json["device"].dump(), R"({"deviceId":")" + result->device.device_id + R"(","installationId":")" +
                                       result->device.installation_id + R"(","createdAt":")" +
                                       result->device.created_at + R"("})");
}

// Startup has already filled both tables, so the row is deleted afterwards. Each table gets its
// own database, so that just one row is missing at a time.
TEST(Bootstrap, FailsWholeWhenTheIdentityOrConfigurationRowIsGone) {
  for (const char* table : {"device_identity", "terminal_configuration"}) {
    testing::StartedDatabase started;
    ASSERT_TRUE(started.connection().execute(std::string("DELETE FROM ") + table));
    auto result = read_bootstrap_result(started.state());
    ASSERT_FALSE(result) << table;
    EXPECT_EQ(result.error(), "Query returned no rows");
  }
}

TEST(LocalSessionStore, ReplacesTheSessionKeepingItsCreationTime) {
  testing::StartedDatabase started;
  ASSERT_TRUE(store_local_session(started.state(), sample_session()));
  Connection& db = started.connection();
  // Backdating both times lets one store show the difference without waiting: created_at must stay
  // in 2000 and updated_at must move.
  ASSERT_TRUE(db.execute("UPDATE local_sessions SET created_at = '2000-01-01 00:00:00', updated_at = '2000-01-01 00:00:00'"));

  LocalSession second{"t2", "u2", "", "", "", std::nullopt};
  ASSERT_TRUE(store_local_session(started.state(), second));
  auto bootstrap = read_bootstrap_result(started.state());
  ASSERT_TRUE(bootstrap) << bootstrap.error();
  EXPECT_EQ(bootstrap->session, second);
  EXPECT_EQ(db.query_value<std::string>("SELECT created_at FROM local_sessions"), "2000-01-01 00:00:00");
  EXPECT_NE(db.query_value<std::string>("SELECT updated_at FROM local_sessions"), "2000-01-01 00:00:00");
  EXPECT_EQ(db.query_value<std::int64_t>("SELECT COUNT(*) FROM local_sessions"), 1);

  // Parsed with the sorting json type, so the expected text is in alphabetical order and says
  // nothing about the written order.
  auto json = nlohmann::json::parse(bootstrap_result_to_json(*bootstrap));
  EXPECT_EQ(json["session"].dump(),
            R"({"accessExpiresAt":"","email":"","lastOnlineAt":null,"tenantId":"t2","userId":"u2","userName":""})");
}

// The first delete runs with no session stored and must still succeed.
TEST(LocalSessionStore, DeletingSucceedsWithOrWithoutASession) {
  testing::StartedDatabase started;
  ASSERT_TRUE(delete_local_session(started.state()));
  ASSERT_TRUE(store_local_session(started.state(), sample_session()));
  ASSERT_TRUE(delete_local_session(started.state()));
  auto bootstrap = read_bootstrap_result(started.state());
  ASSERT_TRUE(bootstrap) << bootstrap.error();
  EXPECT_FALSE(bootstrap->session);
}

// A session is read from an object or from an array. An object may omit lastOnlineAt and carry
// unknown keys, and the first missing field in declaration order is the one named. An array needs
// exactly six elements: five fail even though the sixth could be null.
TEST(LocalSessionReader, ReadsBothFormsWithTheReaderMessages) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"{}", "missing field `tenantId`"},
      {R"({"tenantId":"t","userId":"u","email":"e","userName":"n","accessExpiresAt":"a","other":[1]})", "(read)"},
      {R"({"tenantId":"t","userId":"u","email":null,"userName":"n","accessExpiresAt":"a"})",
       "invalid type: null, expected a string"},
      {R"({"tenantId":"t","userId":"u","email":"e","userName":"n","accessExpiresAt":"a","lastOnlineAt":5})",
       "invalid type: integer `5`, expected a string"},
      {R"({"tenantId":"t","userId":"u"})", "missing field `email`"},
      {R"(["t","u","e","n","a"])", "invalid length 5, expected struct LocalSession with 6 elements"},
      {R"(["t","u","e","n","a",null,null])", "invalid length 7, expected fewer elements in array"},
      {R"(["t","u","e","n","a",null])", "(read)"},
      {"true", "invalid type: boolean `true`, expected struct LocalSession"},
  };
  for (const auto& c : cases) {
    auto read = local_session_from_json(nlohmann::json::parse(c.json));
    // "(read)" marks the cases that must succeed, so one comparison covers both results.
    EXPECT_EQ(read ? std::string("(read)") : read.error(), c.message) << c.json;
  }
}

}  // namespace
}  // namespace pdv::database
