/*
 * Checks fixed_digits, nearest_double and nearest_float against tables of chosen cases. Each case
 * is compared field by field, and a failure reports its input. The first table sits on both sides
 * of each limit of the integer path: 19 decimals, 2^52, about 3e-21 and the significant-digit cap.
 * The second covers ties to even and the two ends of each type's range.
 */
#include "common/decimal.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace qc {
namespace {

// Around the edges of the integer path (19 decimals, 2^52, about 3e-21,
// the significant digits kept) and on the general path beyond them.
TEST(FixedDigits, BothPathsAndTheirEdges) {
  // An empty int_part is a value below one, since no leading zero is kept. So 0.125 at two
  // decimals, a half exactly, goes up to "" and "13".
  const struct {
    double magnitude;
    int decimals;
    int max_digits;
    const char* int_part;
    const char* decimals_out;
  } cases[] = {
      {0.0, 4, 16, "", "0000"},
      {0.0, 0, 16, "", ""},
      {0.125, 2, 16, "", "13"},
      {2.5, 0, 16, "3", ""},
      {0.99996, 4, 16, "1", "0000"},
      {0.1, 19, 16, "", "1000000000000000000"},
      {0.1, 20, 16, "", "10000000000000000000"},
      {4503599627370495.5, 0, 16, "4503599627370496", ""},
      {9007199254740993.0, 1, 16, "9007199254740992", "0"},
      {123456789012345678.0, 1, 16, "123456789012345700", "0"},
      {3e-21, 21, 16, "", "000000000000000000003"},
      {1e-300, 3, 16, "", "000"},
      {std::numeric_limits<double>::denorm_min(), 4, 16, "", "0000"},
      {12345.678f, 5, 9, "12345", "67770"},
      {16777217.0, 1, 9, "16777217", "0"},
      {999999999.5, 0, 9, "1000000000", ""},
  };
  // Streaming the magnitude names the failing case, as the table rows carry no label.
  for (const auto& c : cases) {
    const FixedDigits got = fixed_digits(c.magnitude, c.decimals, c.max_digits);
    EXPECT_EQ(got.integer_part(), c.int_part) << c.magnitude;
    EXPECT_EQ(got.decimals(), c.decimals_out) << c.magnitude;
  }
  // Sixteen significant digits of the largest values, then zeros.
  EXPECT_EQ(fixed_digits(1e300, 0, 16).integer_part(),
            "1" + std::string(300, '0'));
}

// Ties to even, the ends of the range, and both paths of the double.
TEST(Nearest, RoundingAndRange) {
  const double inf = std::numeric_limits<double>::infinity();
  // 9007199254740993 is 2^53+1, midway between two doubles two apart, and ties to even takes
  // 9007199254740992. 9007199254740995 goes up to 9007199254740996.
  const struct {
    const char* digits;
    long long power;
    bool single;
    double expected;  // a float's value widened
  } cases[] = {
      {"8", -4, false, 0.0008},
      {"123456789012345", 22, false, 123456789012345e22},
      {"123456789012345", -22, false, 123456789012345e-22},
      {"9007199254740993", 0, false, 9007199254740992.0},
      {"9007199254740995", 0, false, 9007199254740996.0},
      {"17976931348623157", 292, false, DBL_MAX},
      {"17976931348623159", 292, false, inf},
      {"1", 400, false, inf},
      {"5", -324, false, std::numeric_limits<double>::denorm_min()},
      {"2", -324, false, 0.0},
      {"1", -100000, false, 0.0},
      {"8", -1, true, 0.8f},
      {"16777217", 0, true, 16777216.0f},
      {"1677721701", -2, true, 16777218.0f},
      {"34028235", 31, true, FLT_MAX},
      {"3402823568", 29, true, inf},
      {"1", -46, true, 0.0f},
  };
  for (const auto& c : cases) {
    // The conditional's common type is double, so a float result is widened exactly and compares
    // equal to its widened expected value.
    const double got = c.single ? nearest_float(c.digits, c.power)
                                : nearest_double(c.digits, c.power);
    EXPECT_EQ(got, c.expected)
        << c.digits << "e" << c.power << (c.single ? " single" : "");
  }
}

}  // namespace
}  // namespace qc
