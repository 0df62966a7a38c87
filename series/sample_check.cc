#include "series/sample_check.h"

#include <cmath>

namespace series {

namespace {

constexpr double kTransformThreshold = 1.0;
constexpr double kOneThird = 0.3333333333333333;
constexpr double kStudentFactor = 1.591;
constexpr double kRefThreshold = 0.05;
constexpr double kLowestMean = 0.1;   // at or below: excluded
constexpr double kHighestMean = 3.0;  // above: excluded

}  // namespace

SampleCheck check_sample(const std::array<double, 4>& x) {
  SampleCheck s;
  s.x = x;
  const double sum = ((x[0] + x[1]) + x[2]) + x[3];
  s.mean = sum * 0.25;

  // Values above 1 g/kg are made relative to their mean, by the rounded
  // reciprocal: dividing by the mean would differ in the last bit.
  if (s.mean > kTransformThreshold) {
    const double r = 1.0 / s.mean;
    for (int j = 0; j < 4; ++j) s.y[j] = x[j] * r;
  } else {
    s.y = x;
  }
  const auto& y = s.y;

  s.y_sum = ((y[0] + y[1]) + y[2]) + y[3];
  const double squares = ((y[0] * y[0] + y[1] * y[1]) + y[2] * y[2]) +
                         y[3] * y[3];
  s.syy = squares - (s.y_sum * s.y_sum) * 0.25;

  s.halfwidth = std::sqrt(s.syy * kOneThird) * kStudentFactor;
  s.ref = s.halfwidth > kRefThreshold;

  s.d1 = y[0] - y[1];
  s.d2 = y[2] - y[3];
  s.d12 = ((y[0] + y[1]) - (y[2] + y[3])) * 0.5;

  s.excluded = s.mean <= kLowestMean || s.mean > kHighestMean;
  return s;
}

}  // namespace series
