// The history of accepted reference-material results ("Ref_mat.txt"), the
// archive it is trimmed into ("Arch.txt") and the filing of one result.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"
#include "common/runtime.h"

namespace refcontrol {

using qc::kHistoryCapacity;

// Units of the files, as the diagnostics name them.
inline constexpr int kHistoryUnit = 10;  // "Ref_mat.txt" and "Refusés.txt"
inline constexpr int kTargetUnit = 11;   // "Cibles.txt"
inline constexpr int kArchiveUnit = 12;  // "Arch.txt"

// One line of "Ref_mat.txt", "Refusés.txt" or the body of "Arch.txt".
struct HistoryRecord {
  double result = 0.0;
  std::string date = std::string(8, ' ');  // CCYYMMDD as it stood
  double target = 0.0;
  double sd = 0.0;
};

// Reads at most kHistoryCapacity records of "Ref_mat.txt", oldest first.
// Stops silently at the end of the file or at the first record that cannot
// be read; that record and everything behind it are left out.
std::vector<HistoryRecord> read_history(qc::Runtime& rt);

// Moves the older half of a full history to "Arch.txt" behind a header
// dated `run_date`, then rewrites "Ref_mat.txt" with the newer half.
void trim_history(qc::Runtime& rt, std::span<const HistoryRecord> history,
                  std::string_view run_date);

// Appends one record to `file_name` ("Ref_mat.txt" or "Refusés.txt").
void append_record(qc::Runtime& rt, const char* file_name, double result,
                   std::string_view date, double target, double sd);

}  // namespace refcontrol
