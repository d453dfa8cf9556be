/*
 * Formats a system_clock time as a UTC stamp by splitting whole seconds into a civil date and a
 * time of day.
 */
#include "telemetry/utc_timestamp.h"

#include <fmt/format.h>

namespace morvane {

std::string utc_timestamp(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  auto seconds = floor<std::chrono::seconds>(now).time_since_epoch();
  if (seconds < std::chrono::seconds::zero()) seconds = std::chrono::seconds::zero();
  const sys_seconds instant(seconds);
  const auto day = floor<days>(instant);
  const year_month_day date(day);
  // instant - day is under 24 hours: 86399.7 s after the epoch floors to 86399 and gives
  // 1970-01-01T23:59:59Z.
  const hh_mm_ss time(instant - day);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count());
}

}  // namespace morvane
