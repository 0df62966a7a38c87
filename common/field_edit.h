// Writing and reading one value in one fixed-column field: Fw.d, Iw, Aw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/status.h"

namespace qc {

// Significant digits written for a real (further positions are zeros) and
// read from a field (further digits count for the magnitude only).
inline constexpr int kDoubleDigitsOut = 16;
inline constexpr int kFloatDigitsOut = 9;
inline constexpr int kDoubleDigitsIn = 17;
inline constexpr int kFloatDigitsIn = 10;

// Fw.d of `value`, rounded exactly from its binary value with a value
// exactly halfway rounded away from zero. `max_digits` is kDoubleDigitsOut,
// or kFloatDigitsOut for a single-precision value (passed widened).
std::string edit_real(double value, int width, int decimals, int max_digits);
// The same, written over `field`, its w columns.
void edit_real(std::span<char> field, double value, int decimals,
               int max_digits);

// Iw.
std::string edit_integer(std::int32_t value, int width);
void edit_integer(std::span<char> field, std::int32_t value);

// Aw (width > 0) or A (width 0: the whole text).
std::string edit_text(std::string_view text, int width);
// Aw over `field`, its w columns (w = the text's length for A).
void edit_text(std::span<char> field, std::string_view text);


// The outcome of reading one field. For an invalid character, `offset` is
// its index in the field.
struct FieldRead {
  // kReadOk, kInvalidCharacter, kIntegerOutOfRange or kRealOutOfRange
  int status = kReadOk;
  std::size_t offset = 0;
};

// What a failed field read reports: `outcome` met in the field or value
// that begins at index `start` of `record`; `as_typed` is that field or
// value as it stood.
ReadResult failed_read(const FieldRead& outcome, const std::string& record,
                       std::size_t start, std::string_view as_typed);

// What a number with no digit in it (blanks, a sign, a point) reads as: 0
// in a fixed-column field, where blank columns are the usual empty field;
// an invalid character, its last one, for a value typed or listed on its
// own, where taking it for 0 would file a result nobody measured.
enum class NoDigit { reads_zero, invalid };

// Fw.d from `field` (its w columns, blank-padded). `decimals` are implied
// when no point is typed. `single`: the item is single precision; the result
// is then a float value widened to double.
FieldRead read_real(std::string_view field, int decimals, bool single,
                    double& value, NoDigit no_digit = NoDigit::reads_zero);

// Iw from `field`.
FieldRead read_integer(std::string_view field, std::int32_t& value,
                       NoDigit no_digit = NoDigit::reads_zero);

// Aw into a text of length text.size(): the rightmost L of w columns when
// w >= L, else the w columns followed by blanks.
void read_text(std::string_view field, std::string& text);

}  // namespace qc
