// The upper-tail inverse of the standard normal distribution.
#pragma once

namespace series {

// For 0 < p < 1: x is the value a standard normal variable exceeds with
// probability p, and icon is 0. Otherwise x = 0 and icon = 30000.
void dindfc(double p, double& x, int& icon);

}  // namespace series
