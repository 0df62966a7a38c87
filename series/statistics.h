// The series statistics that follow the listing: the pooled standard
// deviations, the inputs of the probability plot, the inter-quartile
// estimate and the verdict, and the report pages that show them.
#pragma once

#include <array>
#include <cstdint>

#include "series/listing.h"
#include "series/report.h"

namespace series {

struct PooledSd {
  double global = 0.0;
  double method_1 = 0.0;
  double method_2 = 0.0;
  double between_methods = 0.0;
};

// From the sums over the retained samples in reading order.
PooledSd pooled_sd(const SeriesStore& store);

// The plotting position of rank i (1 to n) among n samples, strictly
// between 0 and 1.
double plotting_position(std::int32_t i, std::int32_t n);

// The chi-square quantile for 3 degrees of freedom at the lower-tail
// probability p (the Wilson-Hilferty approximation).
double chi2_quantile(double p);

// The chi-square quantiles at the plotting positions of ranks 1..n, the
// horizontal axis of the probability plot; ascending and positive.
struct PlotInputs {
  std::array<double, kSampleCapacity> chi2_quantile{};
};
void plot_inputs(std::int32_t n, PlotInputs& out);

// The spread of the middle half of the 4n sorted residuals, as a standard
// deviation, and its lower bound for P = 0.05.
struct IqrEstimate {
  double sd = 0.0;
  double sd_min = 0.0;
};
IqrEstimate iqr_estimate(const double* sorted_residuals, std::int32_t n);

// The series passes when the lower bound is at most 0.02 g/kg; a value that
// is not a number fails it.
bool series_accepted(double iqr_sd_min);

// The working storage of one run's evaluation, sized once for the largest
// series. The run holds it and passes it on: nothing is allocated per sample
// and nothing of one run is left for the next.
struct SeriesWork {
  SeriesStore store;  // filled by the listing
  PlotInputs plot;    // filled by the statistics
};

// Writes the summary, the probability-plot page and the inter-quartile page
// with the verdict. Sorts the Syy values and the residuals of `work.store`.
void evaluate_series(Report& report, SeriesWork& work);

}  // namespace series
