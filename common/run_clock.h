// The run date and run time texts from one clock reading.
#pragma once

#include "common/runtime.h"

namespace qc {

// "CCYYMMDD" and "hhmmss.sss", zero-padded.
RunDateTime format_run_date_time(const ClockReading& reading);

}  // namespace qc
