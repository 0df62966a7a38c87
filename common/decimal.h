// Conversion between binary floating point and decimal digits: a value's
// digits rounded exactly at a decimal position, and the nearest double or
// float to a string of decimal digits times a power of ten.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qc {

// The digits of a rounded non-negative value: its integer digits, without
// leading zeros (none for a value below one), then its decimals.
struct FixedDigits {
  std::string digits;
  std::size_t int_count = 0;

  std::string_view integer_part() const {
    return std::string_view(digits).substr(0, int_count);
  }
  std::string_view decimals() const {
    return std::string_view(digits).substr(int_count);
  }
};

// A finite `magnitude` >= 0 rounded once, from its exact binary value, at
// the `decimals`-th decimal or at its `max_digits`-th significant digit,
// whichever comes first, a value exactly halfway going up; the positions
// beyond the significant digits kept are zeros.
FixedDigits fixed_digits(double magnitude, int decimals, int max_digits);

// The double, or the float, nearest to `digits` (decimal digits, at least
// one) times 10^`power`, ties to even: infinity beyond the type's range,
// and a tiny value rounded to a subnormal or to zero.
double nearest_double(std::string_view digits, long long power);
float nearest_float(std::string_view digits, long long power);

}  // namespace qc
