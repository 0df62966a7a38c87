// Decimal conversion against an exact reference in integer arithmetic,
// over many seeded random values.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>

#include "common/decimal.h"
#include "tests/support/test_exact_decimal.h"

namespace qc {
namespace {

// Rounds `count` values from `source` at random shapes' decimals and
// compares with the reference; `single` rounds each value to single
// precision first, and keeps nine significant digits instead of sixteen.
void check_fixed_digits(ValueSource& source, int count, bool single) {
  const int cap = single ? 9 : 16;
  check_random_values(source, count, single, [&](double v, const Shape& s) {
    const FixedDigits got = fixed_digits(std::fabs(v), s.d, cap);
    const ExactDigits want = reference_digits(v, s.d, cap);
    if (got.integer_part() == want.int_part &&
        got.decimals() == want.decimals) {
      return std::string();
    }
    return "got " + std::string(got.integer_part()) + "|" +
           std::string(got.decimals()) + ", want " + want.int_part + "|" +
           want.decimals;
  });
}

TEST(FixedDigitsProperty, DoublesMatchTheExactReference) {
  ValueSource source(19690720);
  check_fixed_digits(source, 100000 / kPropertyScale, false);
}

TEST(FixedDigitsProperty, FloatsMatchTheExactReference) {
  ValueSource source(19610412);
  check_fixed_digits(source, 50000 / kPropertyScale, true);
}

// Digit strings of up to `max_count` digits, the first not zero, times
// powers of ten mostly near one and otherwise near the ends of the range.
void check_nearest(std::mt19937_64& rng, int count, bool single) {
  auto pick = [&](int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(rng);
  };
  int failures = 0;
  for (int i = 0; i < count && failures < 10; ++i) {
    std::string digits(1, static_cast<char>('1' + pick(9)));
    for (int k = pick(single ? 10 : 17); k > 0; --k) {
      digits += static_cast<char>('0' + pick(10));
    }
    int power = pick(61) - 30;
    if (pick(4) == 0) {
      power = single ? (pick(2) != 0 ? 30 + pick(20) : -50 - pick(15))
                     : (pick(2) != 0 ? 290 + pick(30) : -310 - pick(30));
    }
    cpp_int num(digits.c_str());
    cpp_int den = 1;
    if (power >= 0) {
      num *= pow10(power);
    } else {
      den = pow10(-power);
    }
    const double want = single ? nearest(num, den, 24, -149, FLT_MAX)
                               : nearest(num, den, 53, -1074, DBL_MAX);
    const double got = single ? nearest_float(digits, power)
                              : nearest_double(digits, power);
    if (got != want) {
      ++failures;
      ADD_FAILURE() << digits << "e" << power << (single ? " single" : "")
                    << ": got " << std::hexfloat << got << ", want " << want;
    }
  }
}

TEST(NearestProperty, DoublesAreCorrectlyRounded) {
  std::mt19937_64 rng(18150618);
  check_nearest(rng, 100000 / kPropertyScale, false);
}

TEST(NearestProperty, FloatsAreCorrectlyRounded) {
  std::mt19937_64 rng(18060714);
  check_nearest(rng, 50000 / kPropertyScale, true);
}

}  // namespace
}  // namespace qc
