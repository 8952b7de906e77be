// The compositing choice kept once in the local log: an INFO entry of
// category "graphics" whose context names the renderer and the choice.

#include "app/compositing_log.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "database/local_log.hpp"
#include "support/database_fixture.hpp"

namespace pdv {
namespace {

// An empty renderer name counts as a choice like the others: acceleration is off and the entry is
// still written, with "" as the renderer.
TEST(CompositingLog, OneGraphicsEntryWithTheRendererAndTheChoice) {
  struct Case {
    std::string renderer;
    bool accelerated;
    std::string_view message;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", false, kCompositingOffLogText},
      {"", false, kCompositingOffLogText},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2) \"quoted\"", true, kCompositingOnLogText},
  };
  for (const auto& [renderer, accelerated, message] : cases) {
    // A new database for each case, so exactly one entry is expected each time.
    testing::StartedDatabase started;
    make_compositing_chosen_handler()(platform::choose_compositing(renderer), started.shared_state());
    auto logs = database::read_local_logs(started.state(), 10);
    ASSERT_TRUE(logs) << logs.error();
    ASSERT_EQ(logs->size(), 1u) << renderer;
    const database::LocalLog& entry = logs->front();
    EXPECT_EQ(entry.level, "INFO");
    EXPECT_EQ(entry.category, "graphics");
    EXPECT_EQ(entry.message, message);
    ASSERT_TRUE(entry.context_json.has_value());
    // Compared as parsed JSON, so key order does not matter and the quotes in the third name must
    // survive escaping and parsing.
    EXPECT_EQ(nlohmann::json::parse(*entry.context_json),
              (nlohmann::json{{"renderer", renderer}, {"acceleratedCompositing", accelerated}}))
        << *entry.context_json;
  }
}

// JSON text must be UTF-8, so a raw driver name could not be stored as it is. 0xFF and 0xFE can
// never start a sequence, so each becomes its own U+FFFD: two bad bytes, two replacements, with
// "GPU " kept.
TEST(CompositingLog, ANameThatIsNotUtf8IsKeptWithItsBadBytesReplaced) {
  testing::StartedDatabase started;
  ASSERT_TRUE(log_compositing_choice(started.state(), platform::choose_compositing("GPU \xff\xfe")));
  auto logs = database::read_local_logs(started.state(), 10);
  ASSERT_TRUE(logs) << logs.error();
  ASSERT_EQ(logs->size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(*logs->front().context_json).at("renderer"), "GPU \xef\xbf\xbd\xef\xbf\xbd");
}

}  // namespace
}  // namespace pdv
