// Fw.d output and input against an exact reference in integer arithmetic,
// over many seeded random values and fields.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "common/field_edit.h"
#include "tests/support/test_exact_decimal.h"

namespace qc {
namespace {

// The field as the output rules lay it out around the reference digits.
std::string reference_edit(double value, int w, int d, int cap) {
  const ExactDigits digits = reference_digits(value, d, cap);
  const bool nonzero =
      (digits.int_part + digits.decimals).find_first_not_of('0') !=
      std::string::npos;
  std::string out = (std::signbit(value) && nonzero) ? "-" : "";
  out += digits.int_part + "." + digits.decimals;
  if (digits.int_part.empty() && static_cast<int>(out.size()) < w) {
    out.insert(out.size() - 1 - static_cast<std::size_t>(d), "0");
  }
  if (static_cast<int>(out.size()) > w) return std::string(w, '*');
  return std::string(w - out.size(), ' ') + out;
}

// Edits `count` values from `source`, each in a random shape, and compares
// with the reference; `single` rounds each value to single precision first.
void check_edits(ValueSource& source, int count, bool single) {
  const int digits = single ? kFloatDigitsOut : kDoubleDigitsOut;
  check_random_values(source, count, single, [&](double v, const Shape& s) {
    const std::string got = edit_real(v, s.w, s.d, digits);
    const std::string want = reference_edit(v, s.w, s.d, digits);
    if (got == want) return std::string();
    return "got \"" + got + "\", want \"" + want + "\"";
  });
}

TEST(EditRealProperty, DoublesMatchTheExactReference) {
  ValueSource source(20010303);
  check_edits(source, 200000 / kPropertyScale, false);
}

TEST(EditRealProperty, FloatsMatchTheExactReference) {
  ValueSource source(19450508);
  check_edits(source, 100000 / kPropertyScale, true);
}

// A random field: digits with or without a point, a sign, an exponent in
// one of its forms, blanks anywhere; and its value worked out from the
// parts: 17 (or 10) significant digits, the rest counting for magnitude.
struct FieldCase {
  std::string field;
  int decimals;
  cpp_int num, den;  // |value| = num / den (num 0 for zero)
  bool negative;
};

FieldCase random_field(ValueSource& src, std::mt19937_64& rng, int cap) {
  FieldCase c;
  c.decimals = src.pick(7);
  std::string int_digits, frac_digits;
  for (int i = src.pick(14); i > 0; --i) int_digits += char('0' + src.pick(10));
  const bool point = src.pick(3) != 0;
  if (point) {
    for (int i = src.pick(14); i > 0; --i) frac_digits += char('0' + src.pick(10));
  }
  if (src.pick(4) == 0) int_digits.insert(0, std::string(src.pick(5), '0'));
  if (int_digits.empty() && frac_digits.empty()) int_digits = "7";
  c.negative = src.pick(2) != 0;
  std::string text = c.negative ? "-" : (src.pick(3) == 0 ? "+" : "");
  text += int_digits;
  if (point) text += "." + frac_digits;

  int exponent = 0;
  switch (src.pick(5)) {
    case 0:
    case 1:
      break;
    case 2:
      exponent = src.pick(61) - 30;
      text += std::string(1, "EeDdQq"[src.pick(6)]) +
              (exponent < 0 ? "-" : (src.pick(2) != 0 ? "+" : "")) +
              std::to_string(std::abs(exponent));
      break;
    case 3:
      exponent = src.pick(61) - 30;
      text += (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
      break;
    default:
      // Near the ends of the range: subnormals and overflow.
      exponent = (src.pick(2) != 0 ? 1 : -1) * (290 + src.pick(50));
      text += "E" + std::to_string(exponent);
      break;
  }
  // Blanks are ignored wherever they stand.
  for (int i = src.pick(4); i > 0; --i) {
    text.insert(std::uniform_int_distribution<std::size_t>(0, text.size())(rng),
                " ");
  }
  c.field = text;

  std::string all = int_digits + frac_digits;
  int scale = exponent - (point ? static_cast<int>(frac_digits.size())
                                : c.decimals);
  const std::size_t first = all.find_first_not_of('0');
  all = first == std::string::npos ? "" : all.substr(first);
  if (all.size() > static_cast<std::size_t>(cap)) {
    scale += static_cast<int>(all.size()) - cap;
    all.resize(static_cast<std::size_t>(cap));
  }
  c.num = all.empty() ? cpp_int(0) : cpp_int(all.c_str());
  c.den = 1;
  if (scale >= 0) {
    c.num *= pow10(scale);
  } else {
    c.den = pow10(-scale);
  }
  return c;
}

TEST(ReadRealProperty, FieldsGiveTheCorrectlyRoundedValue) {
  ValueSource src(17760704);
  std::mt19937_64 rng(42);
  const int count = 100000 / kPropertyScale;
  int failures = 0;
  for (int i = 0; i < count && failures < 10; ++i) {
    const bool single = src.pick(3) == 0;
    const FieldCase c =
        random_field(src, rng, single ? kFloatDigitsIn : kDoubleDigitsIn);
    double want = 0;
    if (c.num != 0) {
      want = single ? nearest(c.num, c.den, 24, -149, FLT_MAX)
                    : nearest(c.num, c.den, 53, -1074, DBL_MAX);
    }
    const int want_status = std::isinf(want) ? 176 : 0;
    if (c.negative) want = -want;
    double got = 12345;
    const FieldRead r = read_real(c.field, c.decimals, single, got);
    const bool same = r.status == want_status &&
                      (want_status != 0 ||
                       (got == want && std::signbit(got) == std::signbit(want)));
    if (!same) {
      ++failures;
      ADD_FAILURE() << "\"" << c.field << "\" d=" << c.decimals
                    << (single ? " single" : "") << ": status " << r.status
                    << " value " << std::hexfloat << got << ", want status "
                    << want_status << " value " << want;
    }
  }
}

}  // namespace
}  // namespace qc
