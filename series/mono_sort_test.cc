#include "series/mono_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace series {
namespace {

std::vector<std::uint64_t> bits_of(const std::vector<double>& values) {
  std::vector<std::uint64_t> bits;
  for (double v : values) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

TEST(MonoSort, CountOfZeroOrOneChangesNothing) {
  std::vector<double> values{3.0, 2.0, 1.0};
  mono_sort(values.data(), 0);
  EXPECT_EQ(values, (std::vector<double>{3.0, 2.0, 1.0}));
  mono_sort(values.data(), 1);
  EXPECT_EQ(values, (std::vector<double>{3.0, 2.0, 1.0}));
  mono_sort(values.data(), -5);
  EXPECT_EQ(values, (std::vector<double>{3.0, 2.0, 1.0}));
}

TEST(MonoSort, SortsOnlyTheFirstCountValues) {
  std::vector<double> values{5.0, 4.0, 3.0, 2.0, 1.0, 0.0};
  mono_sort(values.data(), 4);
  EXPECT_EQ(values, (std::vector<double>{2.0, 3.0, 4.0, 5.0, 1.0, 0.0}));
}

TEST(MonoSort, DescendingIsReversed) {
  std::vector<double> values;
  for (int i = 300; i >= 1; --i) values.push_back(i * 0.001 - 0.15);
  std::vector<double> expected(values.rbegin(), values.rend());
  mono_sort(values.data(), static_cast<int>(values.size()));
  EXPECT_EQ(values, expected);
}

// +0.0 and -0.0 compare equal but are told apart by their sign bit, which
// shows whether equal values kept their order.
TEST(MonoSort, EqualValuesKeepTheirOrder) {
  std::vector<double> values{0.0, 1.0, -0.0, -1.0, 0.0, -0.0, 1.0, -0.0};
  mono_sort(values.data(), static_cast<int>(values.size()));
  EXPECT_EQ(bits_of(values),
            bits_of({-1.0, 0.0, -0.0, 0.0, -0.0, -0.0, 1.0, 1.0}));
}

// Against the library's stable sort, bit for bit, on arrays full of
// duplicates and signed zeros, of every length up to the largest the
// program sorts (1200 residuals).
TEST(MonoSort, MatchesAStableSortBitForBit) {
  std::mt19937 random(20010303);
  std::uniform_int_distribution<int> small(-4, 4);
  for (int count : {2, 3, 7, 41, 300, 1200}) {
    for (int round = 0; round < 5; ++round) {
      std::vector<double> values(static_cast<std::size_t>(count));
      for (double& v : values) {
        const int k = small(random);
        v = k == 0 ? (random() % 2 ? -0.0 : 0.0) : k * 0.0125;
      }
      std::vector<double> expected = values;
      std::stable_sort(expected.begin(), expected.end());
      mono_sort(values.data(), count);
      ASSERT_EQ(bits_of(values), bits_of(expected)) << "count " << count;
    }
  }
}

// A NaN compares neither greater nor smaller: nothing passes it, but no
// value is lost or duplicated.
TEST(MonoSort, ANotANumberLosesNoValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> values{3.0, 1.0, nan, 2.0, 0.5};
  mono_sort(values.data(), 5);
  EXPECT_EQ(values[0], 1.0);
  EXPECT_EQ(values[1], 3.0);
  EXPECT_TRUE(std::isnan(values[2]));
  EXPECT_EQ(values[3], 0.5);
  EXPECT_EQ(values[4], 2.0);
}

}  // namespace
}  // namespace series
