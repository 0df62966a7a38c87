#include "target/recent_stats.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace target {
namespace {

// Oldest first, as the history file holds them.
const std::vector<double> kHistory = {0.80, 0.81, 0.79, 0.82};

TEST(RecentMean, UsesTheNewestValues) {
  // All four: 3.22 / 4.
  EXPECT_DOUBLE_EQ(recent_mean(kHistory, 4), 0.805);
  // The newest one is the target itself.
  EXPECT_EQ(recent_mean(kHistory, 1), 0.82);
  // The two newest, 0.79 and 0.82, not the two oldest.
  EXPECT_DOUBLE_EQ(recent_mean(kHistory, 2), 0.805);
  EXPECT_DOUBLE_EQ(recent_mean(kHistory, 3), (0.81 + 0.79 + 0.82) / 3);
}

TEST(RecentMean, SumsNewestFirst) {
  // Newest first: -1e16 + 1e16 = 0, then + 1 gives 1. Oldest first the 1
  // would vanish into 1e16 and the mean would be 0.
  const std::vector<double> history = {1.0, 1e16, -1e16};
  EXPECT_EQ(recent_mean(history, 3), 1.0 / 3.0);
}

TEST(RecentSd, SampleStandardDeviationOfTheNewestValues) {
  // Mean 0.805; squared deviations 2.5e-5, 2.5e-5, 2.25e-4, 2.25e-4 sum to
  // 5e-4; divided by 3 and rooted.
  EXPECT_NEAR(recent_sd(kHistory, 4), std::sqrt(5e-4 / 3), 1e-12);
  // The two newest, 0.79 and 0.82: |difference| / sqrt(2).
  EXPECT_NEAR(recent_sd(kHistory, 2), 0.03 / std::sqrt(2.0), 1e-12);
}

TEST(RecentSd, EqualValuesHaveNoSpread) {
  // Two equal values cancel exactly.
  EXPECT_EQ(recent_sd(std::vector<double>{0.5, 0.8123, 0.8123}, 2), 0.0);
  // Three times 0.8: the rounded sums leave a residue of about -1e-16,
  // whose square root would be a NaN.
  const std::vector<double> three = {0.8, 0.8, 0.8};
  const double sd = recent_sd(three, 3);
  EXPECT_FALSE(std::isnan(sd));
  EXPECT_EQ(sd, 0.0);
  EXPECT_EQ(recent_sd(std::vector<double>(10, 0.8001), 10), 0.0);
}

TEST(RecentStats, RefuseCountsOutsideTheValuesRead) {
  const struct {
    std::int32_t count;
    bool mean_ok;
    bool sd_ok;
  } cases[] = {{-1, false, false}, {0, false, false}, {1, true, false},
               {2, true, true},    {4, true, true},   {5, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    if (c.mean_ok) {
      EXPECT_NO_THROW(recent_mean(kHistory, c.count));
    } else {
      EXPECT_THROW(recent_mean(kHistory, c.count), std::invalid_argument);
    }
    if (c.sd_ok) {
      EXPECT_NO_THROW(recent_sd(kHistory, c.count));
    } else {
      EXPECT_THROW(recent_sd(kHistory, c.count), std::invalid_argument);
    }
  }
  EXPECT_THROW(recent_mean(std::vector<double>{}, 1), std::invalid_argument);
}

}  // namespace
}  // namespace target
