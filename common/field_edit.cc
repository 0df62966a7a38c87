#include "common/field_edit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/decimal.h"

namespace qc {
namespace {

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

// NaN or Inf at the field's left, with a minus sign when the sign bit is
// set: the NaN of an invalid operation has it, and shows as -NaN.
void lay_out_word(std::span<char> field, double value) {
  const std::string_view word = std::isnan(value) ? "NaN" : "Inf";
  const bool sign = std::signbit(value);
  const std::size_t length = word.size() + (sign ? 1 : 0);
  if (length > field.size()) return fill_asterisks(field);
  char* out = field.data();
  if (sign) *out++ = '-';
  out += word.copy(out, word.size());
  std::fill(out, field.data() + field.size(), ' ');
}

// Fw.d from the digits of |value| already rounded. A value that shows as
// zero has no sign; an empty integer part shows as "0" only where there is
// room.
void lay_out_real(std::span<char> field, bool negative,
                  const FixedDigits& rounded) {
  const std::string_view int_digits = rounded.integer_part();
  const std::string_view decimals = rounded.decimals();
  const bool sign =
      negative && rounded.digits.find_first_not_of('0') != std::string::npos;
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

}  // namespace

void edit_real(std::span<char> field, double value, int decimals,
               int max_digits) {
  if (std::isnan(value) || std::isinf(value)) return lay_out_word(field, value);
  lay_out_real(field, value < 0,
               fixed_digits(std::fabs(value), decimals, max_digits));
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

namespace {

// What the scan of a real field found: a number, as its significant digits
// times a power of ten, or one of the words INF and NAN.
struct ScannedReal {
  enum class Kind { kNumber, kInfinity, kNaN };
  Kind kind = Kind::kNumber;
  bool negative = false;
  // The significant digits kept, without leading zeros: none for zero.
  std::array<char, kDoubleDigitsIn> digits;
  std::size_t digit_count = 0;
  long long power = 0;
  // Any digit typed, zeros included: an exponent needs one before it.
  bool any_digit = false;
  bool exponent_too_large = false;

  std::string_view significant_digits() const {
    return std::string_view(digits.data(), digit_count);
  }
};

// The largest exponent typed that a field may hold; more is out of range
// whatever the digits before it.
constexpr long long kLargestExponent = 4968;

std::size_t skip_blanks(std::string_view field, std::size_t i) {
  while (i < field.size() && is_blank(field[i])) ++i;
  return i;
}

FieldRead invalid_at(std::size_t at) { return {kInvalidCharacter, at}; }

// A number with no digit in it, refused at its last character.
FieldRead no_digit_in(std::string_view field) {
  return invalid_at(field.find_last_not_of(' '));
}

// The words INF and NAN, in any case, from index `i`, with nothing but
// blanks after. Any other letters: the first of them is the invalid
// character.
FieldRead scan_word(std::string_view field, std::size_t i, ScannedReal& real) {
  const char first = lower(field[i]);
  const std::string_view word = first == 'i' ? "inf" : "nan";
  if (field.size() - i < word.size()) return invalid_at(i);
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (lower(field[i + k]) != word[k]) return invalid_at(i);
  }
  i = skip_blanks(field, i + word.size());
  if (i < field.size()) return invalid_at(i);
  real.kind = first == 'i' ? ScannedReal::Kind::kInfinity
                           : ScannedReal::Kind::kNaN;
  return {};
}

// The mantissa from index `i`: digits with at most one point, blanks
// ignored. Up to `cap` significant digits are kept; further ones count for
// the magnitude only. Without a point, the field's `decimals` are implied.
// Leaves `i` at the first character that is none of these.
FieldRead scan_mantissa(std::string_view field, std::size_t& i, int decimals,
                        std::size_t cap, ScannedReal& real) {
  long long scale = 0;  // power of ten of the digit after the last kept
  bool point = false;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (is_blank(c)) continue;
    if (is_digit(c)) {
      real.any_digit = true;
      if (real.digit_count == 0 && c == '0') {
        if (point) --scale;
      } else if (real.digit_count < cap) {
        real.digits[real.digit_count++] = c;
        if (point) --scale;
      } else if (!point) {
        ++scale;
      }
      continue;
    }
    if (c != '.') break;
    if (point) return invalid_at(i);
    point = true;
  }
  if (!point) scale -= decimals;
  real.power += scale;
  return {};
}

// The exponent from index `i` to the field's end: a letter E, D or Q with
// an optional sign, or a bare sign, then digits, blanks ignored.
FieldRead scan_exponent(std::string_view field, std::size_t i,
                        ScannedReal& real) {
  const char c = lower(field[i]);
  const bool letter = c == 'e' || c == 'd' || c == 'q';
  const bool sign = c == '+' || c == '-';
  if (!real.any_digit || (!letter && !sign)) return invalid_at(i);
  ++i;
  bool negative = c == '-';
  if (letter) {
    i = skip_blanks(field, i);
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
      negative = field[i] == '-';
      ++i;
    }
  }
  long long exponent = 0;
  for (; i < field.size(); ++i) {
    if (is_blank(field[i])) continue;
    if (!is_digit(field[i])) return invalid_at(i);
    if (exponent < 100000) exponent = exponent * 10 + (field[i] - '0');
  }
  real.exponent_too_large = exponent > kLargestExponent;
  real.power += negative ? -exponent : exponent;
  return {};
}

// A real field, its characters checked: blanks, a sign, then a word or a
// mantissa and an exponent.
FieldRead scan_real(std::string_view field, int decimals, bool single,
                    ScannedReal& real) {
  std::size_t i = skip_blanks(field, 0);
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    real.negative = field[i] == '-';
    i = skip_blanks(field, i + 1);
  }
  if (i < field.size() && !is_digit(field[i]) && field[i] != '.') {
    return scan_word(field, i, real);
  }
  const auto cap =
      static_cast<std::size_t>(single ? kFloatDigitsIn : kDoubleDigitsIn);
  if (const FieldRead r = scan_mantissa(field, i, decimals, cap, real);
      r.status != kReadOk) {
    return r;
  }
  if (i < field.size()) return scan_exponent(field, i, real);
  return {};
}

// The magnitude of what was scanned, in the item's precision (a float
// widened).
double convert_real(const ScannedReal& real, bool single) {
  switch (real.kind) {
    case ScannedReal::Kind::kInfinity:
      return std::numeric_limits<double>::infinity();
    case ScannedReal::Kind::kNaN:
      return std::numeric_limits<double>::quiet_NaN();
    case ScannedReal::Kind::kNumber:
      break;
  }
  if (real.digit_count == 0 || real.exponent_too_large) return 0.0;
  const std::string_view digits = real.significant_digits();
  return single ? nearest_float(digits, real.power)
                : nearest_double(digits, real.power);
}

// A number is out of range when its exponent as typed is too large (even
// for zero digits, or a value that would round to zero), or when its value
// lies beyond the item's type. The word INF is not a number here.
bool within_range(const ScannedReal& real, double magnitude) {
  if (real.kind != ScannedReal::Kind::kNumber) return true;
  return !real.exponent_too_large && !std::isinf(magnitude);
}

}  // namespace

FieldRead read_real(std::string_view field, int decimals, bool single,
                    double& value, NoDigit no_digit) {
  ScannedReal real;
  if (const FieldRead r = scan_real(field, decimals, single, real);
      r.status != kReadOk) {
    return r;
  }
  if (real.kind == ScannedReal::Kind::kNumber && !real.any_digit &&
      no_digit == NoDigit::invalid) {
    return no_digit_in(field);
  }
  const double magnitude = convert_real(real, single);
  if (!within_range(real, magnitude)) return {kRealOutOfRange, 0};
  value = real.negative ? -magnitude : magnitude;
  return {};
}

FieldRead read_integer(std::string_view field, std::int32_t& value,
                       NoDigit no_digit) {
  const std::size_t n = field.size();
  std::size_t i = skip_blanks(field, 0);
  bool negative = false;
  if (i < n && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  long long magnitude = 0;
  bool any_digit = false;
  for (; i < n; ++i) {
    if (is_blank(field[i])) continue;
    if (!is_digit(field[i])) return {kInvalidCharacter, i};
    any_digit = true;
    if (magnitude <= 0x7fffffffLL + 1) {
      magnitude = magnitude * 10 + (field[i] - '0');
    }
  }
  if (!any_digit && no_digit == NoDigit::invalid) return no_digit_in(field);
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
