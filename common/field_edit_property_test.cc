// Fw.d output and input against an exact reference in integer arithmetic,
// over many seeded random values.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "common/field_edit.h"

namespace qc {
namespace {

using boost::multiprecision::cpp_int;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 4;  // the sanitizer build runs a quarter of the cases
#else
constexpr int kScale = 1;
#endif

cpp_int pow10(int n) {
  cpp_int r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

// |value| as num / den exactly.
void exact_fraction(double value, cpp_int& num, cpp_int& den) {
  int e = 0;
  const double m = std::frexp(std::fabs(value), &e);
  num = cpp_int(static_cast<std::uint64_t>(std::ldexp(m, 53)));
  den = 1;
  e -= 53;
  if (e >= 0) {
    num <<= e;
  } else {
    den <<= -e;
  }
}

// The field as the output rules lay it out, its digits from exact integer
// arithmetic: round |value| once, at the d-th decimal or at the last of
// `cap` significant digits, whichever comes first, halves away from zero.
std::string reference_edit(double value, int w, int d, int cap) {
  cpp_int num, den;
  exact_fraction(value, num, den);
  cpp_int q = 0;
  int p = -d;  // power of ten of the last digit kept
  if (num != 0) {
    // k: the power of ten of the leading digit.
    int k = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    auto at_least = [&](int j) {  // |value| >= 10^j
      return j >= 0 ? num >= den * pow10(j) : num * pow10(-j) >= den;
    };
    while (!at_least(k)) --k;
    while (at_least(k + 1)) ++k;
    p = std::max(-d, k - cap + 1);
    cpp_int n = num, m = den;
    if (p < 0) {
      n *= pow10(-p);
    } else {
      m *= pow10(p);
    }
    q = n / m;
    if (2 * (n % m) >= m) ++q;
  }
  std::string digits = q.str() + std::string(static_cast<std::size_t>(p + d), '0');
  if (digits.size() < static_cast<std::size_t>(d)) {
    digits.insert(0, static_cast<std::size_t>(d) - digits.size(), '0');
  }
  std::string int_part = digits.substr(0, digits.size() - d);
  if (q == 0) int_part.clear();
  std::string out = (std::signbit(value) && q != 0) ? "-" : "";
  out += int_part + "." + digits.substr(digits.size() - d);
  if (int_part.empty() && static_cast<int>(out.size()) < w) {
    out.insert(out.size() - 1 - d, "0");
  }
  if (static_cast<int>(out.size()) > w) return std::string(w, '*');
  return std::string(w - out.size(), ' ') + out;
}

struct Shape {
  int w, d;
};
// The shapes the programs write, and a few that reach the digit caps.
constexpr Shape kShapes[] = {
    {8, 4}, {9, 5}, {10, 5}, {7, 4}, {6, 3}, {7, 3}, {10, 3}, {12, 6},
    {9, 6}, {10, 4}, {4, 2}, {8, 2}, {5, 4}, {6, 4}, {3, 0}, {14, 11},
    {22, 20}, {25, 2}, {30, 3},
};

// Values that probe the rounding: plain decimals over many magnitudes,
// exact halves at the field's decimals and their neighbours, values near
// the widest that fits, and random bit patterns.
class ValueSource {
 public:
  explicit ValueSource(std::uint64_t seed) : rng_(seed) {}

  double next(const Shape& s) {
    double v = 0;
    switch (pick(7)) {
      case 0:
        v = std::uniform_real_distribution<double>(0, 10)(rng_) *
            std::pow(10.0, pick(24) - 14);
        break;
      case 1:
      case 2: {
        // k / 2^(d+1) with k odd is exactly halfway at d decimals.
        const int n = s.d + 1 - pick(3) + 1;
        const double k = static_cast<double>(2 * pick(1 << 20) + 1);
        v = std::ldexp(k, -std::max(n, 1)) *
            (pick(2) != 0 ? 1.0 : std::pow(10.0, -pick(3)));
        break;
      }
      case 3: {
        // A decimal with one digit beyond the field: the nearest double
        // lies just above or just below the half.
        const double units = static_cast<double>(pick(2000000));
        v = (units + 0.5) / std::pow(10.0, s.d) * std::pow(10.0, -pick(3));
        break;
      }
      case 4: {
        // Just below or above the widest value that fits.
        const double top = std::pow(10.0, s.w - s.d - 1) -
                           0.5 * std::pow(10.0, -s.d);
        v = top * std::pow(10.0, -pick(2));
        for (int i = pick(4); i > 0; --i) v = std::nextafter(v, 0.0);
        for (int i = pick(4); i > 0; --i) v = std::nextafter(v, 1e300);
        break;
      }
      case 5: {
        std::uint64_t bits = rng_();
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) v = 1.5;
        return v;
      }
      default:
        v = std::uniform_real_distribution<double>(0, 2)(rng_);
        break;
    }
    switch (pick(4)) {
      case 0:
        v = std::nextafter(v, 0.0);
        break;
      case 1:
        v = std::nextafter(v, 1e300);
        break;
      default:
        break;
    }
    return pick(2) != 0 ? -v : v;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  std::mt19937_64 rng_;
};

// Edits `count` values from `source`, each in a random shape, and compares
// with the reference; `single` rounds each value to single precision first.
void check_edits(ValueSource& source, int count, bool single) {
  const int digits = single ? kFloatDigitsOut : kDoubleDigitsOut;
  int failures = 0;
  for (int i = 0; i < count && failures < 10; ++i) {
    const Shape& s = kShapes[source.pick(static_cast<int>(std::size(kShapes)))];
    double v = source.next(s);
    if (single) {
      if (std::fabs(v) > FLT_MAX) continue;
      v = static_cast<float>(v);
    }
    const std::string got = edit_real(v, s.w, s.d, digits);
    const std::string want = reference_edit(v, s.w, s.d, digits);
    if (got != want) {
      ++failures;
      ADD_FAILURE() << std::hexfloat << v << " F" << s.w << "." << s.d
                    << ": got \"" << got << "\", want \"" << want << "\"";
    }
  }
}

TEST(EditRealProperty, DoublesMatchTheExactReference) {
  ValueSource source(20010303);
  check_edits(source, 200000 / kScale, false);
}

TEST(EditRealProperty, FloatsMatchTheExactReference) {
  ValueSource source(19450508);
  check_edits(source, 100000 / kScale, true);
}

// The nearest value with `bits` significant bits to num / den (num > 0),
// ties to even, as a double; infinity beyond the format's range.
double nearest(const cpp_int& num, const cpp_int& den, int bits, int min_exp,
               double largest) {
  int e = static_cast<int>(msb(num)) - static_cast<int>(msb(den)) - bits;
  auto quotient_bits = [&](int ex, cpp_int& n, cpp_int& m) {
    n = num;
    m = den;
    if (ex >= 0) {
      m <<= ex;
    } else {
      n <<= -ex;
    }
  };
  cpp_int n, m;
  // Settle e so that the quotient has exactly `bits` bits.
  for (;;) {
    quotient_bits(e, n, m);
    const cpp_int q = n / m;
    if (q >= (cpp_int(1) << bits)) {
      ++e;
    } else if (q < (cpp_int(1) << (bits - 1))) {
      --e;
    } else {
      break;
    }
  }
  if (e < min_exp) {
    e = min_exp;
    quotient_bits(e, n, m);
  }
  cpp_int q = n / m;
  const cpp_int r2 = 2 * (n % m);
  if (r2 > m || (r2 == m && (q & 1) != 0)) ++q;
  const double result = std::ldexp(static_cast<double>(q), e);
  return result > largest ? HUGE_VAL : result;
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
  const int count = 100000 / kScale;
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
