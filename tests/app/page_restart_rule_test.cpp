// The window's answer to its page's process ending: reload, until three ends
// fall within one minute; the count of the day for the log; the entries the
// program writes and the message it gives the window.

#include "app/page_restart_rule.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/page_process_end.hpp"
#include "database/local_log.hpp"
#include "support/database_fixture.hpp"
#include "support/fakes.hpp"

namespace pdv {
namespace {

constexpr std::int64_t kDay = 86'400'000;
// 2026-12-16 12:00:00 UTC.
constexpr std::int64_t kNoon = 1'797'422'400'000;

// Stands in for the local calendar in the rule tests, so their counts do not depend on the
// machine's time zone. The division rounds toward zero, which gives the right day for the times
// used here, all after 1970.
std::int64_t utc_day_of(std::int64_t unix_milliseconds) { return unix_milliseconds / kDay; }

struct EndsCase {
  const char* name;
  std::vector<std::int64_t> ends_at;  // milliseconds after noon, in order
  std::vector<bool> reloads;          // the answer to each end
};

// The minute is measured from the first to the third of the latest ends, and its limit is
// included: 0, 30'000 and 60'000 stop the page, while 60'001 lets it reload. In the case where the
// old end drops out, the end at 0 is too old by 70'000, but 59'000, 70'000 and 80'000 span 21
// seconds and stop it.
TEST(PageRestartRule, ReloadsUntilTheThirdEndWithinAMinute) {
  const EndsCase cases[] = {
      {"one end", {0}, {true}},
      {"two ends a second apart", {0, 1'000}, {true, true}},
      {"three ends in a row", {0, 1'000, 2'000}, {true, true, false}},
      {"the third exactly one minute after the first", {0, 30'000, 60'000}, {true, true, false}},
      {"the third just past the minute", {0, 30'000, 60'001}, {true, true, true}},
      {"ends spread wider than the minute never stop", {0, 50'000, 100'000, 150'000, 200'000},
       {true, true, true, true, true}},
      {"the old end drops out, the next two with the middle one stop", {0, 59'000, 70'000, 80'000},
       {true, true, true, false}},
      {"once stopped, stays stopped", {0, 1'000, 2'000, 500'000, 2'000'000}, {true, true, false, false, false}},
  };
  for (const EndsCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeClock clock;
    PageRestartRule rule(clock, utc_day_of);
    for (std::size_t i = 0; i < c.ends_at.size(); ++i) {
      // record_end() takes no time, so the clock has to be set before each call.
      clock.milliseconds = kNoon + c.ends_at[i];
      EXPECT_EQ(rule.record_end().reload, c.reloads[i]) << "end " << i + 1;
    }
    EXPECT_EQ(rule.stopped(), !c.reloads.back());
  }
}

// The first end lies an hour ahead once the clock is set back, and must not count as recent. The
// third call therefore sees two ends near noon and reloads; the fourth sees noon, +1 s and +2 s
// and stops.
TEST(PageRestartRule, AClockSetBackDoesNotStopAPageThatEndedOnce) {
  testing::FakeClock clock;
  PageRestartRule rule(clock, utc_day_of);
  clock.milliseconds = kNoon + 3'600'000;
  EXPECT_TRUE(rule.record_end().reload);
  clock.milliseconds = kNoon;  // set back an hour
  EXPECT_TRUE(rule.record_end().reload);
  clock.milliseconds = kNoon + 1'000;
  EXPECT_TRUE(rule.record_end().reload);
  clock.milliseconds = kNoon + 2'000;
  EXPECT_FALSE(rule.record_end().reload);
}

TEST(PageRestartRule, CountsTheEndsOfTheDayAndStartsAgainOnTheNext) {
  testing::FakeClock clock;
  PageRestartRule rule(clock, utc_day_of);
  std::vector<int> counts;
  // The ends are at least two minutes apart, so the stop rule stays out of the way. Three fall on
  // the first day and two on the next.
  for (std::int64_t at : {kNoon, kNoon + 3'600'000, kNoon + 7'200'000, kNoon + kDay, kNoon + kDay + 120'000}) {
    clock.milliseconds = at;
    counts.push_back(rule.record_end().ends_today);
  }
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 1, 2}));
}

TEST(PageRestartRule, TheDayIsTheLocalCalendarDay) {
  const char* saved = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string kept = saved != nullptr ? saved : "";
  ::setenv("TZ", "America/Sao_Paulo", 1);
  ::tzset();
  // 2026-12-16 02:30 UTC is still the 15th in São Paulo (UTC-3); 03:30 UTC is the 16th.
  const std::int64_t utc_0230 = kNoon - (9 * 60 + 30) * 60'000;
  const std::int64_t utc_0330 = utc_0230 + 3'600'000;
  // 23:30 on the 15th in local time, so one day less than noon UTC on the 16th.
  EXPECT_EQ(local_day_of(utc_0230), utc_day_of(kNoon) - 1);
  EXPECT_EQ(local_day_of(utc_0330), utc_day_of(kNoon));
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(local_day_of(utc_0230), utc_day_of(kNoon));
  EXPECT_EQ(local_day_of(0), 0);
  // One millisecond before 1970 belongs to day -1: the local day rounds down, not toward zero.
  EXPECT_EQ(local_day_of(-1), -1);
  if (saved != nullptr) {
    ::setenv("TZ", kept.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(PageProcessEnd, LogsEachEndAndGivesUpOnTheThirdWithinAMinute) {
  testing::StartedDatabase started;
  testing::FakeClock clock;
  clock.milliseconds = kNoon;
  // One handler serves the three calls, since the count and the times of earlier ends live in it.
  auto handle = make_page_process_end_handler(clock);

  auto first = handle(platform::PageProcessEnd::crashed, started.shared_state());
  EXPECT_TRUE(first.reload);
  EXPECT_EQ(first.message, "");
  clock.milliseconds += 5'000;
  EXPECT_TRUE(handle(platform::PageProcessEnd::exceeded_memory_limit, started.shared_state()).reload);
  clock.milliseconds += 5'000;
  // Ten seconds after the first end, so this one stops the page and carries the text for the
  // window.
  auto third = handle(platform::PageProcessEnd::ended_by_host, started.shared_state());
  EXPECT_FALSE(third.reload);
  EXPECT_EQ(third.message, kPageStoppedWindowText);

  auto logs = database::read_local_logs(started.state(), 10);
  ASSERT_TRUE(logs.has_value()) << logs.error();
  ASSERT_EQ(logs->size(), 3u);
  // Newest first.
  EXPECT_EQ((*logs)[0].message, kPageStoppedLogText);
  // Compared as exact text, so the order of the keys matters here.
  EXPECT_EQ((*logs)[0].context_json, R"({"endsToday":3,"reason":"ENDED_BY_HOST"})");
  EXPECT_EQ((*logs)[1].message, kPageRestartedLogText);
  EXPECT_EQ((*logs)[1].context_json, R"({"endsToday":2,"reason":"EXCEEDED_MEMORY_LIMIT"})");
  EXPECT_EQ((*logs)[2].context_json, R"({"endsToday":1,"reason":"CRASHED"})");
  for (const auto& log : *logs) {
    EXPECT_EQ(log.level, "ERROR");
    EXPECT_EQ(log.category, "renderer");
  }
}

TEST(PageProcessEnd, BeforeTheStoreIsOpenThePageIsStillReloaded) {
  testing::FakeClock clock;
  auto handle = make_page_process_end_handler(clock);
  // With no state there is nowhere to log, yet the answer must still be to reload.
  EXPECT_TRUE(handle(platform::PageProcessEnd::crashed, nullptr).reload);
}

}  // namespace
}  // namespace pdv
