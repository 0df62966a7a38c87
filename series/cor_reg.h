// The probability-plot page of the series report.
#pragma once

#include "series/report.h"

namespace series {

// Writes the probability-plot page to the report for the n quantiles
// q[0..n-1] and the ascending Syy values syy[0..n-1]. The page opens with
// the report's page header, so the page number rises by exactly one.
void cor_reg(Report& report, const double* q, const double* syy, int n);

}  // namespace series
