#include "series/statistics.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace series {
namespace {

TEST(Verdict, AcceptsUpToTheLimitAndRefusesWhatIsNotANumber) {
  const double limit = 0.02;
  EXPECT_TRUE(series_accepted(limit));
  EXPECT_TRUE(series_accepted(0.0));
  EXPECT_TRUE(series_accepted(-0.01));
  EXPECT_FALSE(series_accepted(std::nextafter(limit, 1.0)));
  EXPECT_FALSE(series_accepted(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(series_accepted(-std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(series_accepted(std::numeric_limits<double>::infinity()));
}

TEST(IqrEstimate, TakesTheNthAndThe3NPlus1thSmallest) {
  // N = 6: residuals 1..24 (in thousandths); R(6) = 6, R(19) = 19.
  double sorted[24];
  for (int k = 0; k < 24; ++k) sorted[k] = (k + 1) * 0.001;
  const IqrEstimate e = iqr_estimate(sorted, 6);
  EXPECT_EQ(e.sd, (sorted[18] - sorted[5]) * 0.74);
  EXPECT_EQ(e.sd_min,
            e.sd - std::sqrt(((e.sd * e.sd) * 1.36) / 24.0) * 1.64);
  EXPECT_LT(e.sd_min, e.sd);
}

TEST(PooledSd, SumsInReadingOrderBeforeAnySort) {
  // 1.0 first swallows the tiny terms; summed ascending they would count.
  SeriesStore store;
  store.count = 6;
  store.syy = {1.0, 1e-16, 1e-16, 1e-16, 1e-16, 1e-16};
  store.t1 = {4.0, 1e-16, 1e-16, 1e-16, 1e-16, 1e-16};
  store.t2 = {0.5, 0.25, 0.125, 0.0625, 0.0625, 0.0};
  store.t12 = {6.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  const PooledSd sd = pooled_sd(store);
  EXPECT_EQ(sd.global, std::sqrt(1.0 / 18.0));
  EXPECT_EQ(sd.method_1, std::sqrt(4.0 / 6.0));
  EXPECT_EQ(sd.method_2, std::sqrt(1.0 / 6.0));
  EXPECT_EQ(sd.between_methods, 1.0);
}

TEST(PlotInputs, PositionsAreTheRoundedReciprocalTimesTheRank) {
  static PlotInputs in;
  for (int n = 6; n <= kSampleCapacity; ++n) {
    plot_inputs(n, in);
    const double r = 1.0 / static_cast<double>(3 * n + 1);
    int differ = 0;
    for (int i = 1; i <= n; ++i) {
      const double p = plotting_position(i, n);
      ASSERT_EQ(p, r * (3 * i - 1)) << "n=" << n << " i=" << i;
      ASSERT_GT(p, 0.0);
      ASSERT_LT(p, 1.0);
      if (p != (3.0 * i - 1) / (3.0 * n + 1)) ++differ;
      // The plot's quantiles are those of these very positions.
      ASSERT_EQ(in.chi2_quantile[i - 1], chi2_quantile(p))
          << "n=" << n << " i=" << i;
      if (i > 1) {
        ASSERT_GT(in.chi2_quantile[i - 1], in.chi2_quantile[i - 2]);
      }
      ASSERT_GT(in.chi2_quantile[i - 1], 0.0);
    }
    if (n == 300) {
      EXPECT_GT(differ, 0);
    }
  }
}

TEST(PlotInputs, WilsonHilfertyQuantilesForThreeDegreesOfFreedom) {
  // The median of the normal distribution gives 3 (25/27)^3 (the true
  // median of chi-square with 3 degrees is 2.366); below it the quantiles
  // fall, above it they rise, and in the tails they stay near the true
  // chi-square quantiles (within 1 % in the upper tail, 7 % in the lower).
  const double centre = ((25.0 / 27.0) * (25.0 / 27.0)) * (25.0 / 27.0) * 3.0;
  EXPECT_EQ(chi2_quantile(0.5), centre);
  EXPECT_LT(chi2_quantile(0.4999), centre);
  EXPECT_GT(chi2_quantile(0.5001), centre);
  const struct {
    double p;
    double exact;
  } cases[] = {
      {0.05, 0.351846}, {0.10, 0.584374}, {0.90, 6.251389},
      {0.95, 7.814728}, {0.99, 11.344867},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(chi2_quantile(c.p), c.exact,
                (c.p < 0.5 ? 0.07 : 0.01) * c.exact)
        << "p " << c.p;
  }
}

}  // namespace
}  // namespace series
