// The probability-plot page of the series report.
#pragma once

#include <span>

#include "series/report.h"

namespace series {

// Writes the probability-plot page to the report for the quantiles q and the
// ascending Syy values syy, point i being (q[i], syy[i]); both hold one value
// per retained sample. The page opens with the report's page header, so the
// page number rises by exactly one.
void cor_reg(Report& report, std::span<const double> q,
             std::span<const double> syy);

}  // namespace series
