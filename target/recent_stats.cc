#include "target/recent_stats.h"

#include <cmath>
#include <stdexcept>

namespace target {
namespace {

// The newest `recent_count` values, or a refusal when the count asks for
// values that were never read.
std::span<const double> newest(std::span<const double> history,
                               std::int32_t recent_count,
                               std::int32_t minimum) {
  if (recent_count < minimum ||
      static_cast<std::size_t>(recent_count) > history.size()) {
    throw std::invalid_argument("recent count outside the values read");
  }
  return history.last(static_cast<std::size_t>(recent_count));
}

}  // namespace

double recent_mean(std::span<const double> history, std::int32_t recent_count) {
  const std::span<const double> values =
      newest(history, recent_count, kMeanMinimumCount);
  double value_sum = 0.0;
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    value_sum = value_sum + *it;
  }
  return value_sum / static_cast<double>(recent_count);
}

double recent_sd(std::span<const double> history, std::int32_t recent_count) {
  const std::span<const double> values =
      newest(history, recent_count, kSdMinimumCount);
  double value_sum = 0.0;
  double square_sum = 0.0;
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    const double x = *it;
    value_sum = value_sum + x;
    const double square = x * x;
    square_sum = square_sum + square;
  }
  // The order of these steps decides the last bit of the stored value.
  const double m = static_cast<double>(recent_count);
  const double p = value_sum * value_sum;
  const double q = p / m;
  const double r = square_sum - q;
  const double s = m - 1.0;
  double t = r / s;
  // Equal values leave t at 0 in exact arithmetic, but the rounding of the
  // two sums can push it a hair below: that is no spread at all, and its
  // square root must not become a NaN that passes into the target file.
  if (t < 0.0) t = 0.0;
  return std::sqrt(t);
}

}  // namespace target
