#include "series/mono_sort.h"

namespace series {

void mono_sort(double* values, int count) {
  for (int i = 1; i < count; ++i) {
    const double key = values[i];
    if (!(values[i - 1] > key)) continue;
    // Only strictly greater values move up, so equal values keep their order.
    int j = i - 1;
    while (j >= 0 && values[j] > key) {
      values[j + 1] = values[j];
      --j;
    }
    values[j + 1] = key;
  }
}

}  // namespace series
