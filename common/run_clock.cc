/*
 * Reads the local wall-clock time and formats it as the run's date and time texts.
 */
#include "common/run_clock.h"

#include <time.h>

#include <cstdio>

namespace qc {

ClockReading read_system_clock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm counts years from 1900 and months from 0; milliseconds are the truncated nanoseconds, so
  // 123456789 ns gives 123.
  return ClockReading{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour,        local.tm_min,     local.tm_sec,
                      static_cast<int>(now.tv_nsec / 1000000)};
}

RunDateTime format_run_date_time(const ClockReading& r) {
  char date[32];
  char time[32];
  std::snprintf(date, sizeof date, "%04d%02d%02d", r.year, r.month, r.day);
  std::snprintf(time, sizeof time, "%02d%02d%02d.%03d", r.hour, r.minute,
                r.second, r.millisecond);
  return RunDateTime{date, time};
}

}  // namespace qc
