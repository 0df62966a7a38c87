#include "common/decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace qc {
namespace {

// The fixed notation of a non-negative finite value with `precision`
// decimals: the exact binary value when enough digits are asked for, else
// correctly rounded (std::to_chars is exact, and much quicker than printf).
std::string fixed_notation(double magnitude, int precision) {
  // Most values fit a small buffer; the largest take 309 integer digits.
  std::array<char, 128> small;
  const auto quick =
      std::to_chars(small.data(), small.data() + small.size(), magnitude,
                    std::chars_format::fixed, precision);
  if (quick.ec == std::errc{}) return std::string(small.data(), quick.ptr);
  std::string out(static_cast<std::size_t>(precision) + 320, '\0');
  const auto result = std::to_chars(out.data(), out.data() + out.size(),
                                    magnitude, std::chars_format::fixed,
                                    precision);
  out.resize(static_cast<std::size_t>(result.ptr - out.data()));
  return out;
}

// Every finite double is a multiple of 2^-1074, so this many decimals show
// it exactly.
constexpr int kExactDecimals = 1074;
// Decimals printed beyond the rounding position on the general path; only a
// tail that then reads exactly "5000..." needs the exact expansion.
constexpr int kGuardDecimals = 25;

// Wide enough for a 53-bit significand times 10^19.
__extension__ using Wide = unsigned __int128;

// The decimals that the quick path takes: 10^19 is the last power of ten
// in 64 bits.
constexpr int kQuickDecimals = 19;

constexpr std::array<std::uint64_t, kQuickDecimals + 1> kPowersOfTen = [] {
  std::array<std::uint64_t, kQuickDecimals + 1> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

constexpr std::uint64_t kFractionBits = (std::uint64_t{1} << 52) - 1;

// The common case, in integer arithmetic. A normal magnitude is m * 2^-s
// exactly (m its 53-bit significand), so magnitude * 10^d is
// (m * 10^d) / 2^s, and the remainder of that division says how to round:
// up from the half on. Taken for zero and for values from about 3e-21 up to
// 2^52, with at most 19 decimals, whose rounded digits stay within
// `max_digits` (cutting to fewer significant digits is the general path's);
// false, with nothing found, otherwise.
bool fixed_digits_quickly(double magnitude, int decimals, int max_digits,
                          FixedDigits& out) {
  if (decimals > kQuickDecimals) return false;
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased_exponent = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & kFractionBits;
  std::uint64_t units = 0;  // magnitude * 10^d, rounded
  if (biased_exponent != 0 || fraction != 0) {
    const int shift = 1075 - biased_exponent;
    if (biased_exponent == 0 || shift < 1 || shift > 120) return false;
    const Wide scaled = Wide{fraction | (kFractionBits + 1)} *
                        kPowersOfTen[static_cast<std::size_t>(decimals)];
    Wide rounded = scaled >> shift;
    if (scaled - (rounded << shift) >= Wide{1} << (shift - 1)) ++rounded;
    if (rounded >> 64 != 0) return false;
    units = static_cast<std::uint64_t>(rounded);
  }
  if (max_digits <= kQuickDecimals &&
      units >= kPowersOfTen[static_cast<std::size_t>(max_digits)]) {
    return false;
  }

  // The last d digits of the units are the decimals (zeros when the units
  // run out), any before them the integer part.
  std::size_t int_count = 0;
  const std::uint64_t whole =
      units / kPowersOfTen[static_cast<std::size_t>(decimals)];
  for (std::uint64_t rest = whole; rest != 0; rest /= 10) ++int_count;
  out.int_count = int_count;
  out.digits.resize(int_count + static_cast<std::size_t>(decimals));
  for (auto k = out.digits.rbegin(); k != out.digits.rend(); ++k) {
    *k = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  return true;
}

// Any value: the digits printed well beyond the rounding position, and the
// exact expansion when those leave a doubt.
FixedDigits fixed_digits_exactly(double magnitude, int decimals,
                                 int max_digits) {
  // digits: the integer digits, then the decimals, no point.
  std::string digits = fixed_notation(magnitude, decimals + kGuardDecimals);
  std::size_t int_count = digits.find('.');
  digits.erase(int_count, 1);

  // The last digit kept: the d-th decimal, or the last of the significant
  // digits produced when that comes first.
  std::size_t last = int_count + static_cast<std::size_t>(decimals) - 1;
  if (decimals == 0) last = int_count - 1;
  const std::size_t first_nonzero = digits.find_first_not_of('0');
  if (first_nonzero != std::string::npos) {
    const std::size_t cap_last =
        first_nonzero + static_cast<std::size_t>(max_digits) - 1;
    if (cap_last < last) last = cap_last;
  }

  bool round_up = false;
  const char next = digits[last + 1];
  if (next > '5') {
    round_up = true;
  } else if (next == '5') {
    if (digits.find_first_not_of('0', last + 2) != std::string::npos) {
      round_up = true;
    } else {
      // The tail may be a half exactly, or printed as one after rounding
      // at the guard digits: look at the exact expansion.
      std::string exact_digits = fixed_notation(magnitude, kExactDecimals);
      const std::size_t exact_int_count = exact_digits.find('.');
      exact_digits.erase(exact_int_count, 1);
      round_up = exact_digits[last + 1 + exact_int_count - int_count] >= '5';
    }
  }
  digits.resize(last + 1);
  if (round_up) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      ++int_count;
    } else {
      ++digits[i - 1];
    }
  }
  // Positions beyond the significant digits produced are zeros.
  digits.resize(int_count + static_cast<std::size_t>(decimals), '0');
  const std::size_t leading_zeros =
      std::min(digits.find_first_not_of('0'), int_count);
  digits.erase(0, leading_zeros);
  return {std::move(digits), int_count - leading_zeros};
}

// The powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = [] {
  std::array<double, 23> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// Up to 15 digits make an integer that a double holds exactly, and 10^22
// is the largest power of ten that it holds exactly: one multiplication or
// division of the two is then rounded correctly, which is all the general
// conversion would give, at a fraction of its cost.
bool nearest_double_quickly(std::string_view digits, long long power,
                            double& result) {
  if (digits.size() > 15 || power < -22 || power > 22) return false;
  std::uint64_t whole = 0;
  for (const char c : digits) {
    whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
  }
  const double exact = static_cast<double>(whole);
  result = power < 0
               ? exact / kExactPowersOfTen[static_cast<std::size_t>(-power)]
               : exact * kExactPowersOfTen[static_cast<std::size_t>(power)];
  return true;
}

// "<digits>e<power>", as the library conversions take it.
std::string scientific(std::string_view digits, long long power) {
  std::string text(digits);
  text += 'e';
  text += std::to_string(power);
  return text;
}

}  // namespace

FixedDigits fixed_digits(double magnitude, int decimals, int max_digits) {
  FixedDigits out;
  if (fixed_digits_quickly(magnitude, decimals, max_digits, out)) return out;
  return fixed_digits_exactly(magnitude, decimals, max_digits);
}

// std::from_chars rounds correctly, as strtod and strtof do, and is much
// quicker; it refuses a result beyond the type's range either way, which
// the C library then gives (an infinity, or what a tiny value rounds to).
double nearest_double(std::string_view digits, long long power) {
  double result = 0;
  if (nearest_double_quickly(digits, power, result)) return result;
  const std::string text = scientific(digits, power);
  const char* const end = text.data() + text.size();
  if (std::from_chars(text.data(), end, result).ec != std::errc{}) {
    result = std::strtod(text.c_str(), nullptr);
  }
  return result;
}

float nearest_float(std::string_view digits, long long power) {
  const std::string text = scientific(digits, power);
  const char* const end = text.data() + text.size();
  float result = 0;
  if (std::from_chars(text.data(), end, result).ec != std::errc{}) {
    result = std::strtof(text.c_str(), nullptr);
  }
  return result;
}

}  // namespace qc
