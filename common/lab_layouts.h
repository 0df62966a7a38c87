// The record layouts of the lab's files, in the notation of the field
// codes, so that a line of code can be held against the record it reads or
// writes. The lab files (lab_files.h) read and write through these; the
// fuzz targets, which build only the text library, take them from here too.
#pragma once

namespace qc::lab_layout {

// ref_mat_record, the line of "Ref_mat.txt", "Refusés.txt" and the body of
// "Arch.txt": result, date, target, standard deviation.
inline constexpr const char* kHistoryRecord = "(F8.4, 5X, A8, 5X, 2F8.4)";
// One number field of the history record: also tulvet's reading of the
// history, which takes the result only.
inline constexpr const char* kHistoryField = "(F8.4)";
// ravlin's reading of the history: the result and the target.
inline constexpr const char* kHistoryChart = "(F8.4, 18X, F8.4)";
// archive_header: 50 blanks, then the date.
inline constexpr const char* kArchiveHeader = "(50X, A8)";
// cibles_record: target and standard deviation, then the 10-character date
// text. Readers take the first two fields only.
inline constexpr const char* kCiblesRecord = "(2F10.5, 3X, A10)";
inline constexpr const char* kCiblesRead = "(2F10.5)";
// One number field of the target record.
inline constexpr const char* kCiblesField = "(F10.5)";

}  // namespace qc::lab_layout
