// The SQLCipher build the program links: its version and the 4.x defaults
// that files written by it depend on.

#include <gtest/gtest.h>

#include "database/connection.hpp"
#include "database/encrypted_open.hpp"
#include "support/fakes.hpp"

namespace pdv::database {
namespace {

TEST(SqlcipherBuild, ReportsVersionAndFourPointXDefaults) {
  testing::TemporaryFolder folder;
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(7);
  DatabaseKey key(bytes);
  auto connection = open_encrypted_connection(folder.path() / "probe.sqlite3", key);
  ASSERT_TRUE(connection) << connection.error();

  EXPECT_EQ(connection->query_value<std::string>("PRAGMA cipher_version").value(), "4.5.5 community");
  EXPECT_EQ(connection->query_value<std::string>("PRAGMA cipher_page_size").value(), "4096");
  EXPECT_EQ(connection->query_value<std::string>("PRAGMA cipher_hmac_algorithm").value(), "HMAC_SHA512");
  EXPECT_EQ(connection->query_value<std::string>("PRAGMA kdf_iter").value(), "256000");
  // Functions the stores rely on.
  EXPECT_EQ(connection->query_value<std::int64_t>("SELECT unixepoch('1970-01-02 00:00:00')").value(), 86400);
  EXPECT_EQ(connection->query_value<std::string>("SELECT json_group_array(x) FROM (SELECT 1 AS x)").value(), "[1]");
}

}  // namespace
}  // namespace pdv::database
