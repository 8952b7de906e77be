#include "app/page_restart_rule.hpp"

#include <ctime>

namespace pdv {

std::int64_t local_day_of(std::int64_t unix_milliseconds) {
  // Whole seconds rounded down, so a moment just before the epoch is on its eve.
  const std::int64_t whole = unix_milliseconds / 1000 - (unix_milliseconds % 1000 < 0 ? 1 : 0);
  const std::time_t seconds = static_cast<std::time_t>(whole);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return whole / 86'400 - (whole % 86'400 < 0 ? 1 : 0);
  // The local calendar date, counted in days from 1970-01-01 (a civil-date
  // count, so the zone's offset and summer time drop out).
  std::int64_t year = local.tm_year + 1900;
  const std::int64_t month = local.tm_mon + 1;
  const std::int64_t day = local.tm_mday;
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146'097 + day_of_era - 719'468;
}

PageRestartRule::PageRestartRule(const platform::Clock& clock, DayOf day_of)
    : clock_(clock), day_of_(std::move(day_of)) {}

PageRestartOutcome PageRestartRule::record_end() {
  const std::int64_t now = clock_.unix_milliseconds();

  const std::int64_t today = day_of_(now);
  if (ends_today_ == 0 || today != day_) {
    day_ = today;
    ends_today_ = 0;
  }
  ++ends_today_;

  // An end older than the window no longer counts; neither does one "after"
  // now, left by a clock set back, which would otherwise stop a page that
  // ended only once.
  std::erase_if(recent_, [now](std::int64_t at) { return now - at > kPageEndWindowMilliseconds || at > now; });
  recent_.push_back(now);
  if (static_cast<int>(recent_.size()) >= kPageEndsBeforeStop) stopped_ = true;

  return {.reload = !stopped_, .ends_today = ends_today_};
}

}  // namespace pdv
