// What the fault and bad-input tests share: lab folders holding a history, a
// target and a day's series, and the runs of the real programs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/lab_files.h"
#include "tests/support/diagnostics.h"
#include "tests/support/lab.h"
#include "tests/support/lab_records.h"
#include "tests/support/process.h"

namespace qc::faults {

using test::Files;
using test::kFixedTarget;
using test::kReportName;
using test::one_diagnostic;
using test::regular_files;
using test::small_series;

// `count` history records whose results tell their position (0.501, 0.502,
// ...), filed against 0.8 and 0.02.
inline std::string history(int count) {
  return test::history_of(test::numbered(count));
}

// A lab holding `history(count)` in "Ref_mat.txt" and the fixed target in
// "Cibles.txt".
void history_lab(const test::TempLab& lab, int count);

// Labs, each as the program finds it on the morning of the run.

// Twelve accepted results, a fixed target of 0.8 and 0.02, two refused
// results: 0.81 is accepted, 0.9 refused.
void daily_lab(const test::TempLab& lab);

// Twelve history records and the target of an earlier run, no refused
// file.
void target_lab(const test::TempLab& lab);

// A full history, to be trimmed, and an archive holding one earlier batch
// (older records than the history's, filed in 2000).
void full_history_lab(const test::TempLab& lab);

// The result field of a record filed with `typed` ("0.811"): "  0.8110".
std::string result_field(const std::string& typed);

// A run in `lab` with `input` as the whole keyboard input; at the fixed time
// where the clock matters (the name of the series report).
enum class Clock { system, fixed };
test::ProcessOptions options_for(const test::TempLab& lab, std::string input,
                                 Clock clock = Clock::system);

// The diagnostic of a run that finds the lab folder in use by another.
inline constexpr const char* kFolderInUse =
    "Another run is using the lab folder (it may be waiting for its "
    "operator); nothing was done, try again when it has ended.";

// Whether the history files of `lab` hold every record they held in
// `before` exactly once, across "Ref_mat.txt", "Arch.txt" and
// "Refus\xE9s.txt"; besides them only records whose result field (columns
// 1-8) is one of `day_results`, each at most once, or exactly once when it
// is among `filed`; the archive only whole batches (a header, then 50
// records); and no file beside the lab's own.
testing::AssertionResult every_record_once(
    const test::TempLab& lab, const Files& before,
    const std::vector<std::string>& day_results,
    const std::vector<std::string>& filed);

}  // namespace qc::faults
