// The probability-plot page of the series report.
#pragma once

#include <string_view>

#include "common/runtime.h"

namespace series {

inline constexpr int kReportUnit = 8;
inline constexpr int kSeriesUnit = 9;

// Writes the probability-plot page to the report (unit kReportUnit) for the
// n quantiles q[0..n-1] and the ascending Syy values syy[0..n-1], and raises
// page_number by exactly one.
void cor_reg(qc::Runtime& runtime, const double* q, const double* syy, int n,
             std::string_view date_stamp, int& page_number);

}  // namespace series
