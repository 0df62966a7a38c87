#include "series/sample_check.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace series {
namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();

TEST(SampleCheck, TransformsOnlyMeansStrictlyAboveOne) {
  // Mean exactly 1.0: the values stay as read.
  const SampleCheck at_one = check_sample({0.75, 1.25, 0.875, 1.125});
  EXPECT_EQ(at_one.mean, 1.0);
  EXPECT_EQ(at_one.y, at_one.x);

  // Mean one unit in the last place above 1.0: the values are multiplied by
  // the rounded reciprocal of the mean, which moves the 1.0s below 1.
  const SampleCheck above = check_sample({1.0, 1.0, 1.0, 1.0 + 4 * kEps});
  EXPECT_EQ(above.mean, 1.0 + kEps);
  EXPECT_EQ(above.y[0], 1.0 - kEps);
  EXPECT_LT(above.y[0], 1.0);
}

TEST(SampleCheck, MultipliesByTheRoundedReciprocalNotDividing) {
  // For this sample x / mean and x * (1 / mean) differ in the last bit.
  const std::array<double, 4> x{1.0, 1.21, 1.23, 1.17};
  const SampleCheck s = check_sample(x);
  const double r = 1.0 / s.mean;
  bool some_differ = false;
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(s.y[j], x[j] * r);
    some_differ = some_differ || x[j] * r != x[j] / s.mean;
  }
  EXPECT_TRUE(some_differ) << "the sample no longer tells the two apart";
}

TEST(SampleCheck, ArithmeticOfAKnownSample) {
  // Below 1 g/kg: no transformation, exact binary fractions.
  const SampleCheck s = check_sample({0.5, 0.75, 0.25, 0.5});
  EXPECT_EQ(s.mean, 0.5);
  EXPECT_EQ(s.syy, 0.125);  // squares 1.0625 - 4 * 0.25
  EXPECT_EQ(s.halfwidth,
            std::sqrt(0.125 * 0.3333333333333333) * 1.591);
  EXPECT_EQ(s.d1, -0.25);
  EXPECT_EQ(s.d2, -0.25);
  EXPECT_EQ(s.d12, 0.25);
  EXPECT_TRUE(s.ref);
  EXPECT_FALSE(s.excluded);
}

struct Bounds {
  std::array<double, 4> x;
  bool excluded;
};

class ExclusionBounds : public ::testing::TestWithParam<Bounds> {};

TEST_P(ExclusionBounds, OnTheRawMean) {
  const Bounds& c = GetParam();
  EXPECT_EQ(check_sample(c.x).excluded, c.excluded);
}

INSTANTIATE_TEST_SUITE_P(
    Means, ExclusionBounds,
    ::testing::Values(Bounds{{0.1, 0.1, 0.1, 0.1}, true},    // mean 0.1
                      Bounds{{0.1, 0.1, 0.1, 0.1000001}, false},
                      Bounds{{3.0, 3.0, 3.0, 3.0}, false},    // mean 3.0
                      Bounds{{3.0, 3.0, 3.0, 3.0000001}, true},
                      Bounds{{0.0, 0.0, 0.0, 0.0}, true},
                      Bounds{{-1.0, 1.0, 0.5, 0.5}, false}));  // mean 0.25

TEST(SampleCheck, RefIsSetBeforeExclusion) {
  // An excluded sample with a wide spread is flagged all the same.
  const SampleCheck s = check_sample({0.01, 0.2, 0.01, 0.02});
  EXPECT_TRUE(s.excluded);
  EXPECT_TRUE(s.ref);
}

TEST(SampleCheck, EqualValuesHaveNoSpread) {
  const SampleCheck s = check_sample({2.5, 2.5, 2.5, 2.5});
  EXPECT_EQ(s.syy, 0.0);
  EXPECT_EQ(s.halfwidth, 0.0);
  EXPECT_FALSE(s.ref);
  EXPECT_EQ(s.y[0], 1.0);
}

}  // namespace
}  // namespace series
