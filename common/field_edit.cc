#include "common/field_edit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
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

void fill_asterisks(std::span<char> field) {
  std::fill(field.begin(), field.end(), '*');
}

// Right-aligns `text` in `field`, blanks in front; asterisks when it does
// not fit.
void right_align(std::span<char> field, std::string_view text) {
  if (text.size() > field.size()) return fill_asterisks(field);
  const auto blanks = static_cast<std::ptrdiff_t>(field.size() - text.size());
  std::fill(field.begin(), field.begin() + blanks, ' ');
  text.copy(field.data() + blanks, text.size());
}

std::size_t leading_zeros(std::string_view digits) {
  return std::min(digits.find_first_not_of('0'), digits.size());
}

// Fw.d from the digits of |value| already rounded: its integer digits
// (leading zeros allowed) and its d decimals. A value that shows as zero
// has no sign; an empty integer part shows as "0" only where there is room.
void lay_out_real(std::span<char> field, bool negative,
                  std::string_view int_digits, std::string_view decimals) {
  int_digits.remove_prefix(leading_zeros(int_digits));
  const bool sign = negative && (!int_digits.empty() ||
                                 leading_zeros(decimals) < decimals.size());
  std::size_t length =
      (sign ? 1 : 0) + int_digits.size() + 1 + decimals.size();
  const bool zero_in_front = int_digits.empty() && length < field.size();
  if (zero_in_front) ++length;
  if (length > field.size()) return fill_asterisks(field);
  char* out = std::fill_n(field.data(), field.size() - length, ' ');
  if (sign) *out++ = '-';
  if (zero_in_front) *out++ = '0';
  out += int_digits.copy(out, int_digits.size());
  *out++ = '.';
  decimals.copy(out, decimals.size());
}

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

// The common case, in integer arithmetic. A normal |value| is m * 2^-s
// exactly (m its 53-bit significand), so |value| * 10^d is (m * 10^d) / 2^s,
// and the remainder of that division says how to round: up from the half
// on. Taken for zero and for values from about 3e-21 up to 2^52, with at
// most 19 decimals, whose rounded digits stay within `max_digits` (cutting
// to fewer significant digits is the other path's); false, with nothing
// written, otherwise.
bool edit_real_quickly(std::span<char> field, double value, int decimals,
                       int max_digits) {
  if (decimals > kQuickDecimals) return false;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased_exponent = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & kFractionBits;
  std::uint64_t units = 0;  // |value| * 10^d, rounded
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

  // The digits of the units, laid out as lay_out_real does, but written
  // straight into the field from its right end: the last d digits are the
  // decimals (zeros when the units run out), any before them the integer
  // part, which has no leading zeros here. More significant digits than
  // max_digits are cut by the other path.
  if (max_digits <= kQuickDecimals &&
      units >= kPowersOfTen[static_cast<std::size_t>(max_digits)]) {
    return false;
  }
  int int_count = 0;
  const std::uint64_t whole =
      units / kPowersOfTen[static_cast<std::size_t>(decimals)];
  for (std::uint64_t rest = whole; rest != 0; rest /= 10) ++int_count;
  const bool sign = value < 0 && units != 0;
  std::size_t length = (sign ? 1 : 0) + static_cast<std::size_t>(int_count) +
                       1 + static_cast<std::size_t>(decimals);
  const bool zero_in_front = int_count == 0 && length < field.size();
  if (zero_in_front) ++length;
  if (length > field.size()) {
    fill_asterisks(field);
    return true;
  }
  char* out = field.data() + field.size();
  for (int k = 0; k < decimals; ++k, units /= 10) {
    *--out = static_cast<char>('0' + units % 10);
  }
  *--out = '.';
  for (int k = 0; k < int_count; ++k, units /= 10) {
    *--out = static_cast<char>('0' + units % 10);
  }
  if (zero_in_front) *--out = '0';
  if (sign) *--out = '-';
  std::fill(field.data(), out, ' ');
  return true;
}

// Any value: the digits printed well beyond the rounding position, and the
// exact expansion when those leave a doubt.
void edit_real_exactly(std::span<char> field, double value, int decimals,
                       int max_digits) {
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
  const std::string_view all(digits);
  lay_out_real(field, value < 0, all.substr(0, int_count),
               all.substr(int_count));
}

}  // namespace

void edit_real(std::span<char> field, double value, int decimals,
               int max_digits) {
  if (std::isnan(value) || std::isinf(value)) {
    const std::string_view word = std::isnan(value) ? "NaN" : "Inf";
    const bool sign = std::signbit(value);
    const std::size_t length = word.size() + (sign ? 1 : 0);
    if (length > field.size()) return fill_asterisks(field);
    char* out = field.data();
    if (sign) *out++ = '-';
    out += word.copy(out, word.size());
    std::fill(out, field.data() + field.size(), ' ');
    return;
  }
  if (!edit_real_quickly(field, value, decimals, max_digits)) {
    edit_real_exactly(field, value, decimals, max_digits);
  }
}

std::string edit_real(double value, int width, int decimals, int max_digits) {
  std::string out(static_cast<std::size_t>(width), ' ');
  edit_real(out, value, decimals, max_digits);
  return out;
}

void edit_integer(std::span<char> field, std::int32_t value) {
  std::array<char, 12> text;  // "-2147483648"
  const char* const end =
      std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  right_align(field, std::string_view(text.data(), end));
}

std::string edit_integer(std::int32_t value, int width) {
  std::string out(static_cast<std::size_t>(width), ' ');
  edit_integer(out, value);
  return out;
}

void edit_text(std::span<char> field, std::string_view text) {
  // A text longer than its field keeps its first characters.
  right_align(field, text.substr(0, field.size()));
}

std::string edit_text(std::string_view text, int width) {
  std::string out(width == 0 ? text.size() : static_cast<std::size_t>(width),
                  ' ');
  edit_text(out, text);
  return out;
}

// The powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = [] {
  std::array<double, 23> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

FieldRead read_real(std::string_view field, int decimals, bool single,
                    double& value) {
  const std::size_t n = field.size();
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < n && is_blank(field[i])) ++i;
  };
  auto invalid = [&](std::size_t at) {
    return FieldRead{kInvalidCharacter, at};
  };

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

  // Mantissa: digits with at most one point. The significant digits kept
  // become "<digits>e<power>" for the conversion, built in place.
  std::array<char, 48> number;
  std::size_t digit_count = 0;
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
      if (digit_count == 0 && c == '0') {
        if (point) --scale;
      } else if (digit_count < cap) {
        number[digit_count++] = c;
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
  if (exponent_too_large) return {kRealOutOfRange, 0};

  if (digit_count == 0) {
    value = negative ? -0.0 : 0.0;
    return {};
  }
  // Up to 15 digits make an integer that a double holds exactly, and 10^22
  // is the largest power of ten that it holds exactly: one multiplication
  // or division of the two is then rounded correctly, which is all the
  // conversion below would give, at a fraction of its cost.
  const long long power = scale + exponent;
  if (!single && digit_count <= 15 && power >= -22 && power <= 22) {
    std::uint64_t digits = 0;
    for (std::size_t k = 0; k < digit_count; ++k) {
      digits = digits * 10 + static_cast<std::uint64_t>(number[k] - '0');
    }
    const double whole = static_cast<double>(digits);
    const double result =
        power < 0 ? whole / kExactPowersOfTen[static_cast<std::size_t>(-power)]
                  : whole * kExactPowersOfTen[static_cast<std::size_t>(power)];
    value = negative ? -result : result;
    return {};
  }
  char* const first = number.data();
  char* last = first + digit_count;
  *last++ = 'e';
  last = std::to_chars(last, number.data() + number.size() - 1,
                       scale + exponent).ptr;
  *last = '\0';
  // std::from_chars rounds correctly, as strtod and strtof do, and is much
  // quicker; it refuses a result beyond the type's range either way, which
  // the C library then gives (an infinity, or what a tiny value rounds to).
  double result;
  if (single) {
    float f = 0;
    if (std::from_chars(first, last, f).ec != std::errc{}) {
      f = std::strtof(first, nullptr);
    }
    if (std::isinf(f)) return {kRealOutOfRange, 0};
    result = f;
  } else {
    if (std::from_chars(first, last, result).ec != std::errc{}) {
      result = std::strtod(first, nullptr);
    }
    if (std::isinf(result)) return {kRealOutOfRange, 0};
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
    if (!is_digit(field[i])) return {kInvalidCharacter, i};
    if (magnitude <= 0x7fffffffLL + 1) {
      magnitude = magnitude * 10 + (field[i] - '0');
    }
  }
  const long long v = negative ? -magnitude : magnitude;
  if (v > std::numeric_limits<std::int32_t>::max() ||
      v < std::numeric_limits<std::int32_t>::min()) {
    return {kIntegerOutOfRange, 0};
  }
  value = static_cast<std::int32_t>(v);
  return {};
}

ReadResult failed_read(const FieldRead& outcome, const std::string& record,
                       std::size_t start, std::string_view as_typed) {
  ReadResult result;
  result.status = outcome.status;
  if (outcome.status == kInvalidCharacter) {
    const std::size_t at = start + outcome.offset;
    result.insert = std::string(1, record[at]);
    result.record = record;
    result.position = static_cast<int>(at);
  } else {
    result.insert = std::string(as_typed);
  }
  return result;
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
