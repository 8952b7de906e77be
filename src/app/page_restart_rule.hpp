#pragma once
// When the page's process ends, the window loads the page again; a page that
// keeps dying is not spun on. The third end within one minute stops the
// reloading for the rest of the process. The rule also counts the ends of the
// local day, for the log.

#include <cstdint>
#include <deque>
#include <functional>

#include "platform/clock.hpp"

namespace pdv {

inline constexpr int kPageEndsBeforeStop = 3;
inline constexpr std::int64_t kPageEndWindowMilliseconds = 60'000;

// The day (days since the epoch) that a moment falls on in the machine's own
// time zone: a till's day is the shop's, not UTC's.
std::int64_t local_day_of(std::int64_t unix_milliseconds);

struct PageRestartOutcome {
  bool reload = true;
  int ends_today = 0;  // this end included
};

class PageRestartRule {
 public:
  using DayOf = std::function<std::int64_t(std::int64_t unix_milliseconds)>;

  explicit PageRestartRule(const platform::Clock& clock, DayOf day_of = local_day_of);

  // One end of the page's process, now. Once stopped, every later end is
  // answered "do not reload" too.
  PageRestartOutcome record_end();
  bool stopped() const { return stopped_; }

 private:
  const platform::Clock& clock_;
  DayOf day_of_;
  std::deque<std::int64_t> recent_;  // times of the ends inside the window, oldest first
  std::int64_t day_ = 0;
  int ends_today_ = 0;
  bool stopped_ = false;
};

}  // namespace pdv
