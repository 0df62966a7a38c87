#include "common/field_edit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace qc {
namespace {

// The fixed notation of a non-negative finite value with `precision`
// decimals: the exact binary value when enough digits are asked for, else
// correctly rounded (std::to_chars is exact, and much quicker than printf).
std::string fixed_digits(double magnitude, int precision) {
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
// Decimals printed beyond the rounding position on the quick path; only a
// tail that then reads exactly "5000..." needs the exact expansion.
constexpr int kGuardDecimals = 25;

bool is_blank(char c) { return c == ' '; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string edit_real(double value, int width, int decimals, int max_digits) {
  const std::size_t w = static_cast<std::size_t>(width);
  if (std::isnan(value) || std::isinf(value)) {
    std::string word = std::signbit(value) ? "-" : "";
    word += std::isnan(value) ? "NaN" : "Inf";
    if (word.size() > w) return std::string(w, '*');
    word.resize(w, ' ');
    return word;
  }

  const double magnitude = std::fabs(value);
  // digits: the integer digits, then the decimals, no point.
  std::string digits = fixed_digits(magnitude, decimals + kGuardDecimals);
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
      std::string exact_digits = fixed_digits(magnitude, kExactDecimals);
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

  const std::size_t first_digit = digits.find_first_not_of('0');
  const bool all_zero = first_digit == std::string::npos;
  // The integer part without its leading zeros; it may be empty.
  const std::size_t int_start = std::min(first_digit, int_count);

  std::string out = (value < 0 && !all_zero) ? "-" : "";
  out.append(digits, int_start, int_count - int_start);
  out += '.';
  out.append(digits, int_count);
  if (int_start == int_count && out.size() < w) {
    out.insert(out.size() - 1 - decimals, "0");
  }
  if (out.size() > w) return std::string(w, '*');
  out.insert(0, w - out.size(), ' ');
  return out;
}

std::string edit_integer(std::int32_t value, int width) {
  const std::size_t w = static_cast<std::size_t>(width);
  const std::string out = std::to_string(value);
  if (out.size() > w) return std::string(w, '*');
  return std::string(w - out.size(), ' ') + out;
}

std::string edit_text(std::string_view text, int width) {
  if (width == 0) return std::string(text);
  const std::size_t w = static_cast<std::size_t>(width);
  if (text.size() >= w) return std::string(text.substr(0, w));
  return std::string(w - text.size(), ' ') + std::string(text);
}

FieldRead read_real(std::string_view field, int decimals, bool single,
                    double& value) {
  const std::size_t n = field.size();
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < n && is_blank(field[i])) ++i;
  };
  auto invalid = [&](std::size_t at) { return FieldRead{173, at}; };

  skip_blanks();
  bool negative = false;
  if (i < n && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
    skip_blanks();
  }

  // The words INF and NAN, in any case, with nothing but blanks after.
  if (i < n && !is_digit(field[i]) && field[i] != '.') {
    // Any other letters: the first of them is the invalid character.
    const char first = lower(field[i]);
    const std::string_view word = first == 'i' ? "inf" : "nan";
    if (field.size() - i < word.size()) return invalid(i);
    for (std::size_t k = 0; k < word.size(); ++k) {
      if (lower(field[i + k]) != word[k]) return invalid(i);
    }
    i += word.size();
    skip_blanks();
    if (i < n) return invalid(i);
    const double v = first == 'i' ? std::numeric_limits<double>::infinity()
                                  : std::numeric_limits<double>::quiet_NaN();
    value = negative ? -v : v;
    return {};
  }

  // Mantissa: digits with at most one point.
  std::string digits;       // significant digits kept
  long long scale = 0;      // power of ten of the digit after the last kept
  bool point = false;
  bool any_digit = false;
  const std::size_t cap =
      static_cast<std::size_t>(single ? kFloatDigitsIn : kDoubleDigitsIn);
  for (; i < n; ++i) {
    const char c = field[i];
    if (is_blank(c)) continue;
    if (is_digit(c)) {
      any_digit = true;
      if (digits.empty() && c == '0') {
        if (point) --scale;
      } else if (digits.size() < cap) {
        digits += c;
        if (point) --scale;
      } else if (!point) {
        ++scale;  // counts for the magnitude, not as a digit
      }
      continue;
    }
    if (c == '.') {
      if (point) return invalid(i);
      point = true;
      continue;
    }
    break;
  }
  if (!point) scale -= decimals;

  // Exponent: a letter E, D or Q with an optional sign, or a bare sign.
  long long exponent = 0;
  bool exponent_too_large = false;
  if (i < n) {
    const char c = lower(field[i]);
    const bool letter = c == 'e' || c == 'd' || c == 'q';
    const bool sign = c == '+' || c == '-';
    if (!any_digit || (!letter && !sign)) return invalid(i);
    ++i;
    bool exponent_negative = false;
    if (letter) {
      skip_blanks();
      if (i < n && (field[i] == '+' || field[i] == '-')) {
        exponent_negative = field[i] == '-';
        ++i;
      }
    } else {
      exponent_negative = c == '-';
    }
    for (; i < n; ++i) {
      if (is_blank(field[i])) continue;
      if (!is_digit(field[i])) return invalid(i);
      if (exponent < 100000) exponent = exponent * 10 + (field[i] - '0');
    }
    if (exponent > 4968) exponent_too_large = true;
    if (exponent_negative) exponent = -exponent;
  }
  if (exponent_too_large) return {176, 0};

  if (digits.empty()) {
    value = negative ? -0.0 : 0.0;
    return {};
  }
  const std::string number =
      digits + "e" + std::to_string(scale + exponent);
  double result;
  if (single) {
    const float f = std::strtof(number.c_str(), nullptr);
    if (std::isinf(f)) return {176, 0};
    result = f;
  } else {
    result = std::strtod(number.c_str(), nullptr);
    if (std::isinf(result)) return {176, 0};
  }
  value = negative ? -result : result;
  return {};
}

FieldRead read_integer(std::string_view field, std::int32_t& value) {
  const std::size_t n = field.size();
  std::size_t i = 0;
  while (i < n && is_blank(field[i])) ++i;
  bool negative = false;
  if (i < n && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  long long magnitude = 0;
  for (; i < n; ++i) {
    if (is_blank(field[i])) continue;
    if (!is_digit(field[i])) return {173, i};
    if (magnitude <= 0x7fffffffLL + 1) {
      magnitude = magnitude * 10 + (field[i] - '0');
    }
  }
  const long long v = negative ? -magnitude : magnitude;
  if (v > std::numeric_limits<std::int32_t>::max() ||
      v < std::numeric_limits<std::int32_t>::min()) {
    return {171, 0};
  }
  value = static_cast<std::int32_t>(v);
  return {};
}

void read_text(std::string_view field, std::string& text) {
  const std::size_t length = text.size();
  if (field.size() >= length) {
    text.assign(field.substr(field.size() - length));
  } else {
    text.assign(field);
    text.resize(length, ' ');
  }
}

}  // namespace qc
