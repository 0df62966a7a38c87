// Ascending straight-insertion sort, in place and stable.
#pragma once

namespace series {

// Sorts values[0 .. count-1] ascending; a count of 0 or 1 changes nothing.
void mono_sort(double* values, int count);

}  // namespace series
