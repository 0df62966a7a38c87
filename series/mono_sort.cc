#include "series/mono_sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace series {

namespace {

// Moves each value down past the values strictly greater than it. A NaN
// compares neither greater nor smaller, so nothing passes it: the order it
// leaves is the one this loop defines and no other sort reproduces.
void insertion_sort(double* values, int count) {
  for (int i = 1; i < count; ++i) {
    const double key = values[i];
    if (!(values[i - 1] > key)) continue;
    // Only strictly greater values move up, so equal values keep their order.
    int j = i - 1;
    while (j >= 1 && values[j - 1] > key) --j;
    std::memmove(values + j + 1, values + j,
                 static_cast<std::size_t>(i - j) * sizeof(double));
    values[j] = key;
  }
}

}  // namespace

void mono_sort(double* values, int count) {
  if (count < 2) return;
  // Without a NaN, "strictly greater" orders the values, and any stable sort
  // leaves them exactly as the insertion would, equal values (signed zeros
  // among them) in their first order; a merge sort does it without the
  // insertion's quadratic scans over the 1200 residuals.
  if (std::none_of(values, values + count,
                   [](double v) { return std::isnan(v); })) {
    std::stable_sort(values, values + count);
    return;
  }
  insertion_sort(values, count);
}

}  // namespace series
