#include "series/dindfc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/special_functions/next.hpp>
#include <boost/math/special_functions/ulp.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <cmath>
#include <iostream>
#include <limits>
#include <random>
#include <set>

namespace series {
namespace {

using Reference = boost::multiprecision::cpp_bin_float_50;

// The upper-tail quantile of p to 50 digits, p taken exactly.
Reference reference_quantile(double p) {
  const boost::math::normal_distribution<Reference> standard;
  return boost::math::quantile(boost::math::complement(standard, Reference(p)));
}

// |x - exact| in units of the last place of the double nearest the exact
// value.
double ulp_error(double x, const Reference& exact) {
  const double nearest = static_cast<double>(exact);
  const double ulp = boost::math::ulp(nearest);
  return static_cast<double>(abs(Reference(x) - exact) / Reference(ulp));
}

TEST(Dindfc, OutsideTheOpenIntervalGivesZeroAndTheCondition) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double p : {0.0, -0.0, 1.0, -0.25, 1.5, -inf, inf,
                   std::numeric_limits<double>::quiet_NaN(),
                   -std::numeric_limits<double>::quiet_NaN()}) {
    double x = 7.0;
    int icon = 0;
    dindfc(p, x, icon);
    EXPECT_EQ(x, 0.0) << "p " << p;
    EXPECT_FALSE(std::signbit(x)) << "p " << p;
    EXPECT_EQ(icon, 30000) << "p " << p;
  }
}

// Well-known critical values pin down the tail and the sign independently of
// the reference computation. 0.05, 0.025 and 0.01 are not exact
// doubles, which moves their quantiles by less than 0.2 ulp.
TEST(Dindfc, UpperTailOfKnownPoints) {
  struct Case {
    double p, x;
  };
  for (const Case& c :
       {Case{0.5, 0.0}, Case{0.25, 0.67448975019608174320},
        Case{0.05, 1.6448536269514727149}, Case{0.025, 1.9599639845400542355},
        Case{0.01, 2.3263478740408411009},
        Case{0.75, -0.67448975019608174320}}) {
    double x = 7.0;
    int icon = 7;
    dindfc(c.p, x, icon);
    EXPECT_EQ(icon, 0) << "p " << c.p;
    EXPECT_LE(std::abs(boost::math::float_distance(x, c.x)), 1.0)
        << "p " << c.p << " x " << x;
  }
}

// The ends of the open interval still give finite values of the right sign.
TEST(Dindfc, ExtremeProbabilitiesStayFinite) {
  for (double p : {std::numeric_limits<double>::denorm_min(), 1e-300,
                   std::nextafter(1.0, 0.0)}) {
    double x = 0.0;
    int icon = 7;
    dindfc(p, x, icon);
    EXPECT_EQ(icon, 0);
    EXPECT_TRUE(std::isfinite(x)) << "p " << p;
    EXPECT_EQ(x > 0.0, p < 0.5) << "p " << p;
    EXPECT_LE(ulp_error(x, reference_quantile(p)), 2.0) << "p " << p;
  }
}

// Every plotting position r * (3i - 1), r = 1.0 / (3N + 1), of a series of
// N samples. A 50-digit evaluation of all 45 135 positions of N = 6 to 300
// takes several seconds even without sanitizers, so the smallest and largest
// series are checked in full and a fixed-seed sample of the others.
TEST(Dindfc, PlottingPositionsWithinTwoUlp) {
  std::set<int> series_sizes{6, 300};
  std::mt19937 random(300);
  std::uniform_int_distribution<int> size(7, 299);
  while (series_sizes.size() < 22) series_sizes.insert(size(random));

  double worst = 0.0;
  double worst_p = 0.0;
  int positions = 0;
  for (int n : series_sizes) {
    const double r = 1.0 / static_cast<double>(3 * n + 1);
    double previous = std::numeric_limits<double>::infinity();
    for (int i = 1; i <= n; ++i) {
      const double p = r * static_cast<double>(3 * i - 1);
      double x = 0.0;
      int icon = 7;
      dindfc(p, x, icon);
      ASSERT_EQ(icon, 0);
      ASSERT_LT(x, previous) << "N " << n << " i " << i;  // -x ascends
      previous = x;
      const double error = ulp_error(x, reference_quantile(p));
      if (error > worst) {
        worst = error;
        worst_p = p;
      }
      ++positions;
      EXPECT_LE(error, 2.0) << "N " << n << " i " << i << " p " << p;
    }
  }
  std::cout << "worst error " << worst << " ulp at p " << worst_p << " over "
            << positions << " positions\n";
  RecordProperty("worst_ulp_error", std::to_string(worst));
}

}  // namespace
}  // namespace series
