// The lab folder: the files through which the programs meet, the unit each
// is used on (as the diagnostics name it), their record layouts, and the
// operations of the programs on the history, the archive and the target.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/field_edit.h"
#include "common/runtime.h"

namespace qc {

// Bare names of the lab folder's files, as bytes (é is 0xE9).
inline constexpr const char* kRefMatFile = "Ref_mat.txt";
inline constexpr const char* kRefusesFile = "Refus\xE9s.txt";
inline constexpr const char* kArchiveFile = "Arch.txt";
inline constexpr const char* kCiblesFile = "Cibles.txt";
inline constexpr const char* kSeriesFile = "Val_jour.txt";

// Units of the files, as the diagnostics name them.
inline constexpr int kReportUnit = 8;    // the series report
inline constexpr int kSeriesUnit = 9;    // "Val_jour.txt"
inline constexpr int kHistoryUnit = 10;  // "Ref_mat.txt" and "Refusés.txt"
inline constexpr int kCiblesUnit = 11;   // "Cibles.txt"
inline constexpr int kArchiveUnit = 12;  // "Arch.txt"

// The most records of "Ref_mat.txt" a program keeps: a run of pendra that
// reads this many trims the history to its newest half.
inline constexpr int kHistoryCapacity = 100;

// The target that tulvet writes for a sliding target. Any negative target
// in "Cibles.txt" means the same: no fixed target is in force, and each
// reader derives one from the history.
inline constexpr double kSlidingMarker = -1.0;

// One line of "Ref_mat.txt", "Refusés.txt" or the body of "Arch.txt".
struct HistoryRecord {
  double result = 0.0;
  std::string date = std::string(8, ' ');  // CCYYMMDD as it stood
  double target = 0.0;
  double sd = 0.0;
};

// Why a reading of the history ended.
enum class HistoryStop {
  capacity,     // kHistoryCapacity records read; nothing behind looked at
  end_of_data,  // the end of the file, or a 0x1A with only line ends behind
  end_mark,     // a 0x1A with more than line ends behind it
  unreadable,   // a record that cannot be read
};

// How far a reading of the history got: for end_mark and unreadable, the
// line at which it stopped (from 1) and that line as it stands, up to a
// 0x1A; for unreadable, the failed read too.
struct HistoryEnd {
  HistoryStop stop = HistoryStop::end_of_data;
  int line = 0;
  std::string text;
  ReadResult read;
};

// What a reading of the history does when it stops before the end of the
// file's data (an unreadable record, or records behind a 0x1A): stop there
// without a word, or end the run with a diagnostic that names the file,
// the line and its text, so that the lab can mend it.
enum class HistoryTolerance { stop_silently, refuse_hidden_records };

// pendra's reading: all four fields of at most the first kHistoryCapacity
// records of "Ref_mat.txt", oldest first; the file is opened and closed.
struct History {
  std::vector<HistoryRecord> records;
  HistoryEnd end;
};
History read_history(Runtime& rt, HistoryTolerance tolerance,
                     Runtime::Location loc = Runtime::Location::current());

// tulvet's reading: the results (columns 1-8) of at most the first
// kHistoryCapacity records, from the start of "Ref_mat.txt", which stays
// open on kHistoryUnit for the whole run. Stops silently; gives the number
// of results read.
std::int32_t read_history_results(
    Runtime& rt, std::span<double, kHistoryCapacity> results,
    Runtime::Location loc = Runtime::Location::current());

// ravlin's reading, in single precision: the results and, in
// `last_target`, the target (columns 27-34) of the last record read in
// full; the file is opened and closed. Stops silently; gives the number of
// results read.
std::int32_t read_history_chart(
    Runtime& rt, std::span<float, kHistoryCapacity> results,
    float& last_target, Runtime::Location loc = Runtime::Location::current());

// Moves the older half of a full history to "Arch.txt" behind a header
// dated `run_date`, then rewrites "Ref_mat.txt" with the newer half and
// any lines that stood behind the records read. Safe to repeat after a run
// that failed or was killed part-way: a batch the archive already ends with
// is not appended again, and a torn start of it is cut off first.
void trim_history(Runtime& rt, std::span<const HistoryRecord> history,
                  std::string_view run_date,
                  Runtime::Location loc = Runtime::Location::current());

// Appends one record to `file_name` ("Ref_mat.txt" or "Refusés.txt").
void append_record(Runtime& rt, const char* file_name, double result,
                   std::string_view date, double target, double sd,
                   Runtime::Location loc = Runtime::Location::current());

// Whether `value` stands in a number field of the history record as a
// number that a later reading takes back: finite, and not the asterisks of
// a value too wide for the field.
bool fits_history_field(double value);

// The two values of "Cibles.txt".
struct Cibles {
  double cible = 0.0;
  double e = 0.0;
};

enum class CiblesValue { target, sd };

// The one rule for the values "Cibles.txt" may hold: pendra files the
// target (unless it is the sliding marker, which is never filed) and the
// standard deviation with every result, so each must stand in the history
// record's field as a number that a later reading takes back: finite, and
// not the asterisks of a value too wide for the field. Anything else would
// hide every record filed behind it.
bool fileable(CiblesValue which, double value);

// The same rule for a value about to be written to "Cibles.txt", judged as
// the file will hold it (rounded to its 5 decimals, or asterisks).
bool writable(CiblesValue which, double value);

// pendra's reading of the first line of "Cibles.txt": without an end or
// error branch, so a missing value ends the run; a value that breaks the
// rule above ends it as out of range, quoting its field.
Cibles read_cibles(Runtime& rt,
                   Runtime::Location loc = Runtime::Location::current());

// ravlin's reading of the first line, in single precision: the end of the
// file or a field that cannot be read stops the reading there and the run
// goes on; a value read before the failing field keeps its new value.
void read_cibles_chart(Runtime& rt, float& cible, float& e,
                       Runtime::Location loc = Runtime::Location::current());

// Rewrites "Cibles.txt" with its one record; `date_text` is the run date
// followed by two blanks.
void write_cibles(Runtime& rt, double cible, double e,
                  std::string_view date_text,
                  Runtime::Location loc = Runtime::Location::current());

// A value for the out-of-range diagnostic: "NaN", "-Inf", "1000.0000".
std::string value_text(double value);

}  // namespace qc
