// What the error stream shows: the first lines of the runtime's
// diagnostics, the checks that a run ended with exactly one, and the pause.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/text.h"

namespace qc::test {

inline std::string unit_text(int unit) {
  return "(unit=" + std::to_string(unit) + ").";
}

inline std::string end_of_file(int unit = 5) {
  return "An endfile record was detected in a READ statement " + unit_text(unit);
}

inline std::string quoted_item(int unit = 5) {
  return "A LIST-DIRECTED input data item for a non-character list item is a "
         "character constant " + unit_text(unit);
}

inline std::string invalid_character(char c, int unit = 5) {
  return std::string("Invalid decimal character ") + c + " was detected " +
         unit_text(unit);
}

inline std::string real_out_of_range(const std::string& text, int unit = 5) {
  return "Real number (" + text + ")is out of range " + unit_text(unit);
}

inline std::string integer_out_of_range(const std::string& text, int unit = 5) {
  return "Integer*1, integer*2 or integer*4 number (" + text +
         ")is out of range " + unit_text(unit);
}

inline std::string io_error(const char* call, int error, int unit) {
  return "An I/O error was detected (system call=" + std::string(call) +
         ", errno=" + std::to_string(error) + ", unit=" + std::to_string(unit) +
         ").";
}

// The last line of every diagnostic begins so.
inline constexpr const char* kLocationLine = " Error occurs at or near line ";

// What a run that ends normally sends last to the error stream.
inline constexpr const char* kPause = "\r\nPress Enter to Continue.\r\n";

// Whether the error stream holds exactly one diagnostic: `first` (then, for
// an invalid character, the record lines) and, last, the one line that
// locates the failure.
inline testing::AssertionResult one_diagnostic(const std::string& err,
                                               const std::string& first) {
  const std::vector<std::string> lines = lines_of(err);
  int locations = 0;
  for (const std::string& line : lines) {
    if (line.starts_with(kLocationLine)) ++locations;
  }
  if (!lines.empty() && lines.front() == first && locations == 1 &&
      lines.back().starts_with(kLocationLine)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "expected one diagnostic, \"" << first
         << "\"; the error stream was:\n"
         << err;
}

// Whether the error stream holds exactly `lines` (a diagnostic's lines but
// the last) and then the one line that locates the failure.
inline testing::AssertionResult diagnostic_is(
    const std::string& err, const std::vector<std::string>& lines) {
  std::vector<std::string> shown = lines_of(err);
  if (!shown.empty() && shown.back().starts_with(kLocationLine)) {
    shown.pop_back();
    if (shown == lines) return testing::AssertionSuccess();
  }
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << "expected the diagnostic";
  for (const std::string& line : lines) failure << "\n  " << line;
  return failure << "\nand its location; the error stream was:\n" << err;
}

}  // namespace qc::test
