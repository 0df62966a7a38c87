// The statuses of the suite, in one place: what a read met, and the exit
// status with which a run ends.
#pragma once

#include <optional>
#include <string>

namespace qc {

// Status of a read: 0 success, -1 end of file, else the diagnostic number
// of the failure, as a read with a status variable reports it.
enum ReadStatus : int {
  kReadOk = 0,
  kEndOfFile = -1,
  kIntegerOutOfRange = 171,
  kInvalidCharacter = 173,
  kRealOutOfRange = 176,
  kQuotedForNumber = 182,
};

// The byte 0x1A at which a reading ended the data of a file: whether it
// begins a line, and whether anything but line ends stands behind it.
struct EndMark {
  bool starts_line = true;
  bool data_behind = false;
};

// What a read met, with all that its diagnostic needs. For
// kInvalidCharacter: `insert` is the character C and `position` the number
// of characters that precede C in the record. For the out-of-range
// statuses: `insert` is the field or value T as it stood. `record` is the
// last record the read took, as read (CR bytes dropped, no LF): what was
// typed, to quote a value refused after it was read. At the end of a file
// whose data a 0x1A ended, `end_mark` tells where it stood.
struct ReadResult {
  int status = kReadOk;
  std::string insert;
  std::string record;
  int position = 0;
  std::optional<EndMark> end_mark;
};

// Exit statuses: a normal end, and the levels of the diagnostic that ends a
// run on a failure.
inline constexpr int kNormalEnd = 0;
inline constexpr int kWarningLevel = 4;   // an invalid character
inline constexpr int kErrorLevel = 8;     // a value out of range
inline constexpr int kSevereLevel = 12;   // end of file, a failed file operation

}  // namespace qc
