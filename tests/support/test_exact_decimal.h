// An exact reference for the tests of decimal conversion, in integer
// arithmetic, and a seeded source of values that probe the rounding.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

namespace qc {

using boost::multiprecision::cpp_int;

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kPropertyScale = 4;  // the sanitizer build runs a quarter
#else
inline constexpr int kPropertyScale = 1;
#endif

inline cpp_int pow10(int n) {
  cpp_int r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

// |value| as num / den exactly.
inline void exact_fraction(double value, cpp_int& num, cpp_int& den) {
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

// The digits of |value| rounded once, at the d-th decimal or at the last of
// `cap` significant digits, whichever comes first, halves away from zero:
// the integer part without leading zeros (empty below one), and d decimals.
struct ExactDigits {
  std::string int_part;
  std::string decimals;
};

inline ExactDigits reference_digits(double value, int d, int cap) {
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
  std::string digits =
      q.str() + std::string(static_cast<std::size_t>(p + d), '0');
  if (digits.size() < static_cast<std::size_t>(d)) {
    digits.insert(0, static_cast<std::size_t>(d) - digits.size(), '0');
  }
  ExactDigits out;
  out.int_part = digits.substr(0, digits.size() - static_cast<std::size_t>(d));
  if (q == 0) out.int_part.clear();
  out.decimals = digits.substr(digits.size() - static_cast<std::size_t>(d));
  return out;
}

// The nearest value with `bits` significant bits to num / den (num > 0),
// ties to even, as a double; infinity beyond the format's range.
inline double nearest(const cpp_int& num, const cpp_int& den, int bits,
                      int min_exp, double largest) {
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
  const cpp_int top = cpp_int(1) << bits;
  const cpp_int bottom = cpp_int(1) << (bits - 1);
  // Settle e so that the quotient has exactly `bits` bits.
  for (;;) {
    quotient_bits(e, n, m);
    const cpp_int q = n / m;
    if (q >= top) {
      ++e;
    } else if (q < bottom) {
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

// A field's width and decimals.
struct Shape {
  int w, d;
};
// The shapes the programs write, and a few that reach the digit caps.
inline constexpr Shape kShapes[] = {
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
  const Shape& shape() {
    return kShapes[static_cast<std::size_t>(
        pick(static_cast<int>(std::size(kShapes))))];
  }

 private:
  std::mt19937_64 rng_;
};

// Calls `check(value, shape)` for `count` values from `source`, each in a
// random shape; `single` rounds each value to single precision first and
// passes over those beyond its range. `check` returns what went wrong, or
// nothing; the first ten failures are reported.
template <typename Check>
void check_random_values(ValueSource& source, int count, bool single,
                         Check check) {
  int failures = 0;
  for (int i = 0; i < count && failures < 10; ++i) {
    const Shape& s = source.shape();
    double v = source.next(s);
    if (single) {
      if (std::fabs(v) > FLT_MAX) continue;
      v = static_cast<float>(v);
    }
    const std::string failure = check(v, s);
    if (!failure.empty()) {
      ++failures;
      std::ostringstream where;
      where << std::hexfloat << v << " F" << s.w << "." << s.d << ": ";
      ADD_FAILURE() << where.str() << failure;
    }
  }
}

}  // namespace qc
