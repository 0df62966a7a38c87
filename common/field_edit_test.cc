/*
 * Checks the Fw.d, Iw and Aw edit and read functions against fixed tables of inputs and the exact
 * fields or values they must give. Each test walks its table and streams the case into any failure
 * message, so one bad row does not hide the others. The output tables cover rounding away from
 * zero at halfway, asterisks when the field is too narrow, the optional 0 before the point,
 * unsigned zero, the words Inf and NaN, and the cap on significant digits. The input tables cover
 * exponent forms, implied decimals, ignored blanks, refused characters with their offsets, range
 * errors, and that a failed read leaves the value as it was.
 */
#include "common/field_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace qc {
namespace {

// One Fw.d output case: the value, w, d and the exact w columns expected.
struct RealOut {
  double value;
  int width;
  int decimals;
  const char* expected;
};

// Examples: 12.34567 in F8.4 is "12.3457", seven characters after one blank. 999.99996 rounds to
// 1000.0000, nine characters, so F8.4 is all asterisks. -0.00004 rounds to zero and loses its
// sign, while -0.00006 rounds to -0.0001 and keeps it.
TEST(EditReal, RoundingSignsAndWidths) {
  // Infinity and NaN are written as words at the field's left, not right-aligned.
  const double inf = std::numeric_limits<double>::infinity();
  const RealOut cases[] = {
      {0.8, 8, 4, "  0.8000"},
      {12.34567, 8, 4, " 12.3457"},
      {0.99996, 8, 4, "  1.0000"},
      {-0.00004, 8, 4, "  0.0000"},
      {-0.00006, 8, 4, " -0.0001"},
      {1000, 8, 4, "********"},
      {999.99994, 8, 4, "999.9999"},
      {999.99996, 8, 4, "********"},
      {-100, 8, 4, "********"},
      {-99.99996, 8, 4, "********"},
      {-99.99994, 8, 4, "-99.9999"},
      {9.99996, 6, 4, "******"},
      // Halfway cases go away from zero (printf would give 0.12).
      {0.125, 8, 2, "    0.13"},
      {-0.125, 8, 2, "   -0.13"},
      {2.5, 4, 0, "  3."},
      {-2.5, 4, 0, " -3."},
      {0.375, 6, 2, "  0.38"},
      // Not halfway: the double nearest 1.005 lies below it.
      {1.005, 6, 2, "  1.00"},
      {1.015, 6, 2, "  1.01"},
      {0.0625, 7, 3, "  0.063"},
      // The "0" before the point only when there is room.
      {0.5, 5, 4, ".5000"},
      {0.5, 6, 4, "0.5000"},
      {-0.5, 7, 4, "-0.5000"},
      {-0.5, 6, 4, "-.5000"},
      {-0.5, 5, 4, "*****"},
      {0.5, 4, 4, "****"},
      // Zero, of either sign, and values that round to it.
      {0.0, 8, 4, "  0.0000"},
      {-0.0, 8, 4, "  0.0000"},
      {0.0, 5, 4, ".0000"},
      {-0.0, 5, 4, ".0000"},
      {0.0, 4, 4, "****"},
      {0.0, 3, 0, " 0."},
      {0.0, 1, 0, "."},
      {-0.00004, 5, 4, ".0000"},
      {-0.4, 3, 0, " 0."},
      {1e-300, 6, 3, " 0.000"},
      {-1e-320, 6, 3, " 0.000"},
      // Words at the field's left.
      {inf, 8, 4, "Inf     "},
      {-inf, 8, 4, "-Inf    "},
      {std::numeric_limits<double>::quiet_NaN(), 9, 5, "NaN      "},
      {-std::numeric_limits<double>::quiet_NaN(), 9, 5, "-NaN     "},
      {-inf, 4, 1, "-Inf"},
      {-inf, 3, 1, "***"},
      {inf, 2, 1, "**"},
      // Sixteen significant digits, then zeros.
      {0.1, 22, 20, "0.10000000000000000000"},
      {1.0 / 3.0, 22, 20, "0.33333333333333330000"},
      {2.0 / 3.0, 22, 20, "0.66666666666666660000"},
      {123456789012345678.0, 21, 1, " 123456789012345700.0"},
      {9007199254740993.0, 20, 1, "  9007199254740992.0"},
      {1e300, 20, 2, "********************"},
      {1.2345678901234567e-5, 24, 22, "0.0000123456789012345700"},
  };
  // Every case here is edited with the double cap of 16 significant digits.
  for (const RealOut& c : cases) {
    EXPECT_EQ(edit_real(c.value, c.width, c.decimals, kDoubleDigitsOut),
              c.expected)
        << c.value << " F" << c.width << "." << c.decimals;
  }
}

// The volatile zero makes the division happen when the test runs, so the NaN is the one an invalid
// operation yields.
TEST(EditReal, NaNOfAnInvalidOperationHasItsSignBitSet) {
  volatile double zero = 0.0;
  const double nan = zero / zero;
  EXPECT_EQ(edit_real(nan, 9, 5, kDoubleDigitsOut), "-NaN     ");
  // Adding the volatile zero keeps the square root's argument a run-time value as well.
  EXPECT_EQ(edit_real(std::sqrt(-1.0 + zero), 9, 5, kDoubleDigitsOut),
            "-NaN     ");
}

// 0.1f widens to 0.1000000014901..., so nine significant digits give 100000001, then zeros fill
// out d=11. 12345.678f is 12345.677734375, giving 12345.6777 and a final 0.
TEST(EditReal, SinglePrecisionKeepsNineDigits) {
  const RealOut cases[] = {
      {0.25f, 4, 2, "0.25"},
      {-0.5f, 4, 2, "-.50"},
      {0.1f, 14, 11, " 0.10000000100"},
      {12345.678f, 11, 5, "12345.67770"},
      {16777217.0f, 12, 1, "  16777216.0"},
      {0.7f, 4, 2, "0.70"},
      {1.0f / 3.0f, 12, 10, "0.3333333430"},
      {0.125f, 4, 2, "0.13"},
  };
  for (const RealOut& c : cases) {
    EXPECT_EQ(edit_real(c.value, c.width, c.decimals, kFloatDigitsOut),
              c.expected)
        << c.value;
  }
}

// -10 needs three columns, so Iw with w=2 gives asterisks; the int32 minimum needs eleven.
TEST(EditInteger, RightAlignedOrAsterisks) {
  const struct {
    std::int32_t value;
    int width;
    const char* expected;
  } cases[] = {
      {100, 2, "**"},  {-5, 3, " -5"}, {0, 3, "  0"},   {99, 2, "99"},
      {-9, 2, "-9"},   {-10, 2, "**"}, {12, 4, "  12"},
      {std::numeric_limits<std::int32_t>::min(), 11, "-2147483648"},
      {std::numeric_limits<std::int32_t>::min(), 10, "**********"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edit_integer(c.value, c.width), c.expected) << c.value;
  }
}

// A longer width right-aligns with leading blanks. A shorter one keeps the leftmost w characters,
// so "2001030312" at width 8 gives "20010303". Width 0 writes the whole text, trailing blanks
// included.
TEST(EditText, WidthAgainstLength) {
  EXPECT_EQ(edit_text("20010303", 10), "  20010303");
  EXPECT_EQ(edit_text("2001030312", 8), "20010303");
  EXPECT_EQ(edit_text("abc", 3), "abc");
  EXPECT_EQ(edit_text("abc  ", 0), "abc  ");
  EXPECT_EQ(edit_text("", 2), "  ");
}

// One Fw.d input case: the field, d, and the exact double expected.
struct RealIn {
  const char* field;
  int decimals;
  double expected;
};

// Examples: "    8000" with d=4 has no point, so four decimals are implied, giving 0.8. "2E1" with
// d=2 is 0.02 times ten, giving 0.2. "1.000000000000000199" keeps 17 digits, 1.0000000000000001,
// which is nearer 1.0 than the next double.
TEST(ReadReal, Values) {
  const RealIn cases[] = {
      {"  0.8000", 4, 0.8},
      {"    8000", 4, 0.8},
      {"      12", 4, 0.0012},
      {"        ", 4, 0.0},
      {"", 4, 0.0},
      {" 1 2 . 5", 4, 12.5},
      {"  -0.125", 4, -0.125},
      {"  +3    ", 2, 0.03},
      {"1.5-3", 2, 1.5e-3},
      {"15-3", 1, 1.5e-3},  // implied decimals still apply
      {"1.5+3", 2, 1500},
      {"1.5E3", 2, 1500},
      {"1.5e-3", 2, 1.5e-3},
      {"1.5D3", 2, 1500},
      {"1.5d 3", 2, 1500},
      {"1.5Q-3", 2, 1.5e-3},
      {"1.5q+3", 2, 1500},
      {"1.5E", 2, 1.5},
      {"2E1", 0, 20},
      {"2E1", 2, 0.2},
      {".5", 3, 0.5},
      {"5.", 3, 5},
      {"-.", 3, 0},
      // A field holding no digit is an empty field: 0.
      {"   -    ", 4, 0},
      {"+", 4, 0},
      {".", 4, 0},
      {"0000000000000000000000000001.5", 0, 1.5},
      // 17 significant digits: the rest count for the magnitude only.
      {"1234567890123456789", 0, 12345678901234567e2},
      {"0.1234567890123456789", 0, 0.12345678901234567},
      {"1.000000000000000199", 0, 1.0},
      {"1e-400", 0, 0.0},
      {"4.9e-324", 0, 4.9e-324},
      {"1.7976931348623157e308", 0, 1.7976931348623157e308},
      {"0.9e-4968", 0, 0.0},
  };
  for (const RealIn& c : cases) {
    // -99 is not among the expected values, so a read that never sets the value fails the check.
    double value = -99;
    const FieldRead r = read_real(c.field, c.decimals, false, value);
    EXPECT_EQ(r.status, 0) << c.field;
    EXPECT_EQ(value, c.expected) << c.field;
  }
}

// A NaN never compares equal, so the checks use isnan, isinf and signbit instead.
TEST(ReadReal, Words) {
  const struct {
    const char* field;
    double expected;  // infinity or NaN, with its sign
  } cases[] = {
      {"INF", INFINITY}, {"  -inf  ", -INFINITY}, {"+iNf", INFINITY},
      {"nan", NAN},      {" -NaN", -NAN},         {"- NAN   ", -NAN},
  };
  for (const auto& c : cases) {
    double value = 0;
    EXPECT_EQ(read_real(c.field, 2, false, value).status, 0) << c.field;
    EXPECT_EQ(std::isnan(value), std::isnan(c.expected)) << c.field;
    EXPECT_EQ(std::isinf(value), std::isinf(c.expected)) << c.field;
    EXPECT_EQ(std::signbit(value), std::signbit(c.expected)) << c.field;
  }
}

// These cases show that an exponent of 4969 is refused even with a zero mantissa or a minus sign,
// whereas Values reads 0.9e-4968 as 0. A partly typed word such as "IN" or "-inx" is reported at
// the word's first letter.
TEST(ReadReal, InvalidCharactersAndRange) {
  const struct {
    const char* field;
    int status;
    std::size_t offset;
  } cases[] = {
      {"0.80abc ", 173, 4},
      {"abc", 173, 0},
      {"1,5", 173, 1},
      {"1.2.3", 173, 3},
      {"E5", 173, 0},
      {"-E5", 173, 1},
      {"1.5E+-3", 173, 5},
      {"1.5E3.", 173, 5},
      {"1.5-3-", 173, 5},
      {"+-1", 173, 1},
      {"INFINITY", 173, 3},
      {"IN", 173, 0},
      {"-inx", 173, 1},
      {"x", 173, 0},
      {"inf x", 173, 4},
      {"nanx", 173, 3},
      {"1\t", 173, 1},
      {"1.e309", 176, 0},
      {"-1.8e308", 176, 0},
      {"1e4969", 176, 0},
      {"0e4969", 176, 0},
      {"1e-4969", 176, 0},
  };
  for (const auto& c : cases) {
    double value = -99;
    const FieldRead r = read_real(c.field, 2, false, value);
    EXPECT_EQ(r.status, c.status) << c.field;
    // The offset is compared only for status 173 cases.
    if (c.status == 173) {
      EXPECT_EQ(r.offset, c.offset) << c.field;
    }
    // A refused field must leave the caller's value untouched.
    EXPECT_EQ(value, -99) << c.field;
  }
}

// 16777217 lies halfway between the floats 16777216 and 16777218 and goes to 16777216.
// "16777217.001" keeps ten digits, 16777217.00, which is still halfway. "16777217.01" keeps them
// all, lies above halfway, and goes up.
TEST(ReadReal, SinglePrecision) {
  const struct {
    const char* field;
    float expected;
  } cases[] = {
      {"0.8", 0.8f},
      {"8000", 0.8f},
      // Ten significant digits: 16777217 is the halfway point between two
      // floats; one more digit moves it up.
      {"16777217.", 16777216.0f},
      {"16777217.001", 16777216.0f},
      {"16777217.01", 16777218.0f},
      {"3.4028235e38", 3.4028235e38f},
  };
  for (const auto& c : cases) {
    double value = 0;
    EXPECT_EQ(read_real(c.field, 4, true, value).status, 0) << c.field;
    EXPECT_EQ(static_cast<float>(value), c.expected) << c.field;
    // The double must be the float itself widened, not a separate double rounding of the text.
    EXPECT_EQ(value, static_cast<double>(c.expected)) << c.field;
  }
  double value = 0;
  // 3.5e38 is above the largest float, about 3.4028235e38, so the single-precision read is out of
  // range.
  EXPECT_EQ(read_real("3.5e38", 0, true, value).status, 176);
}

// -1 stays in the value on every failure. Inner blanks are ignored, so " - 4 2" reads -42; a
// point, an exponent letter or a trailing sign is refused where it stands.
TEST(ReadInteger, DigitsOnly) {
  const struct {
    const char* field;
    int status;
    std::int32_t expected;
    std::size_t offset;
  } cases[] = {
      {"  42", 0, 42, 0},
      {"", 0, 0, 0},
      {"   ", 0, 0, 0},
      {" - 4 2", 0, -42, 0},
      {"+7", 0, 7, 0},
      {"2147483647", 0, 2147483647, 0},
      {"-2147483648", 0, -2147483647 - 1, 0},
      {"2147483648", 171, -1, 0},
      {"-2147483649", 171, -1, 0},
      {"99999999999999999999999", 171, -1, 0},
      {"3.5", 173, -1, 1},
      {"2e1", 173, -1, 1},
      {"1-", 173, -1, 1},
      {"x", 173, -1, 0},
  };
  for (const auto& c : cases) {
    std::int32_t value = -1;
    const FieldRead r = read_integer(c.field, value);
    EXPECT_EQ(r.status, c.status) << c.field;
    EXPECT_EQ(value, c.expected) << c.field;
    if (c.status == 173) {
      EXPECT_EQ(r.offset, c.offset) << c.field;
    }
  }
}

// Where a number with no digit is refused, it is refused at its last
// character; a number with a digit, or a word, still reads.
TEST(ReadNumber, NoDigitRefusedWhereAsked) {
  const struct {
    const char* field;
    bool integer;
    int status;
    std::size_t offset;
  } cases[] = {
      {"-", false, 173, 0},   {" +. ", false, 173, 2}, {".", false, 173, 0},
      {"-.5", false, 0, 0},   {"-inf", false, 0, 0},   {"0.", false, 0, 0},
      {"+", true, 173, 0},    {" - ", true, 173, 1},   {"-0", true, 0, 0},
  };
  // With NoDigit::invalid, the offset is that of the last non-blank character, e.g. the point in "
  // +. ".
  for (const auto& c : cases) {
    FieldRead r;
    if (c.integer) {
      std::int32_t value = -1;
      r = read_integer(c.field, value, NoDigit::invalid);
    } else {
      double value = -1;
      r = read_real(c.field, 0, false, value, NoDigit::invalid);
    }
    EXPECT_EQ(r.status, c.status) << c.field;
    EXPECT_EQ(r.offset, c.offset) << c.field;
  }
}

// The size of the target text sets how many characters come out. Ten columns into eight take the
// rightmost eight; three columns into eight are followed by five blanks.
TEST(ReadText, WidthAgainstLength) {
  std::string eight(8, '?');
  read_text("  20010303", eight);
  EXPECT_EQ(eight, "20010303");
  read_text("abc", eight);
  EXPECT_EQ(eight, "abc     ");
  std::string one(1, '?');
  read_text(" ", one);
  EXPECT_EQ(one, " ");
}

}  // namespace
}  // namespace qc
