// What the fault and bad-input tests share: lab folders holding a history, a
// target and a day's series; the bytes of every file of a lab, to show that
// a failed run lost or changed nothing; and the runs of the real programs.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "common/lab_files.h"
#include "common/runtime.h"
#include "tests/support/lab.h"
#include "tests/support/process.h"

namespace qc::faults {

// The report of a run at the tests' fixed time, 2001-03-03 14:05:09.
inline constexpr const char* kReport = "QC_0303_140509.doc";

// A fixed target of 0.8 g/kg with a standard deviation of 0.02.
inline constexpr const char* kFixedTarget = "   0.80000   0.02000   20010101  \r\n";

// `count` history records whose results tell their position (0.501, 0.502,
// ...), filed against 0.8 and 0.02.
std::string history(int count);

// A lab holding `history(count)` in "Ref_mat.txt" and the fixed target in
// "Cibles.txt".
void history_lab(const test::TempLab& lab, int count);

// A day's series of eight samples near 0.8 g/kg, one per line.
std::string small_series();

// name -> bytes of every regular file of the lab; links and folders are
// left out (a link to /dev/full reads as endless zero bytes).
using Files = std::map<std::string, std::string>;
Files regular_files(const test::TempLab& lab);

// The lines of an error stream, each without its CR LF.
std::vector<std::string> lines_of(std::string_view text);

// A run in `lab` with `input` as the whole keyboard input; at the fixed time
// where the clock matters (the name of the series report).
enum class Clock { system, fixed };
test::ProcessOptions options_for(const test::TempLab& lab, std::string input,
                                 Clock clock = Clock::system);

// A run of `program` in-process in `lab` at the fixed time, its files
// reached through `fs`, with `input` as the whole keyboard input and the
// screen and error stream redirected.
struct InProcessRun {
  int exit_status = -1;
  std::string err;  // the error stream's bytes
};
InProcessRun run_in_process(void (*program)(Runtime&), const test::TempLab& lab,
                            std::string input, FileSystem& fs);

// Whether the error stream holds exactly one diagnostic: `first_line`
// (then, for an invalid character, the record lines) and, last, the one
// line that locates the failure.
testing::AssertionResult one_diagnostic(const std::string& err,
                                        const std::string& first_line);

}  // namespace qc::faults
