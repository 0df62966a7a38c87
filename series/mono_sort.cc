#include "series/mono_sort.h"

#include <cstring>

namespace series {

// Straight insertion, in place: each value moves down past the values
// strictly greater than it, so equal values keep their order. A NaN compares
// neither greater nor smaller, so nothing passes it. The block of greater
// values is shifted up in one move once its start is found.
void mono_sort(double* values, int count) {
  for (int i = 1; i < count; ++i) {
    const double key = values[i];
    if (!(values[i - 1] > key)) continue;
    int j = i - 1;
    while (j >= 1 && values[j - 1] > key) --j;
    std::memmove(values + j + 1, values + j,
                 static_cast<std::size_t>(i - j) * sizeof(double));
    values[j] = key;
  }
}

}  // namespace series
