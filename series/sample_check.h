// The checks of one sample: its mean, the transformation to relative values,
// the confidence half-width, the differences between replicates and methods,
// and whether the sample is flagged or excluded.
#pragma once

#include <array>

namespace series {

struct SampleCheck {
  std::array<double, 4> x{};  // as read: method 1 twice, then method 2 twice
  double mean = 0.0;
  std::array<double, 4> y{};  // divided by the mean when it is above 1.0
  double y_sum = 0.0;         // B, the sum of the y
  double syy = 0.0;           // squared deviations of the y from their mean
  double halfwidth = 0.0;     // confidence half-width (column I)
  double d1 = 0.0, d2 = 0.0, d12 = 0.0;  // columns II, III, IV
  bool ref = false;       // half-width above 0.05
  bool excluded = false;  // mean at or below 0.1, or above 3.0
};

// Works the sample out. Every operation is rounded to double in the order
// written in the implementation: the listed and stored values depend on it
// to the last bit.
SampleCheck check_sample(const std::array<double, 4>& x);

}  // namespace series
