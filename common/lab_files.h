// The lab folder: the files through which the programs meet, the unit each
// is used on (as the diagnostics name it), their record layouts, and the
// operations of the programs on the history, the archive and the target.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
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

// One line of "Ref_mat.txt", "Refusés.txt" or the body of "Arch.txt". The
// fields bear the names of the record's columns: `target` and `sd` are the
// target value and standard deviation in force when the result was judged,
// the values that "Cibles.txt" and the screens call `cible` and `e`.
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
// 0x1A.
struct HistoryEnd {
  HistoryStop stop = HistoryStop::end_of_data;
  int line = 0;
  std::string text;
};

// What a reading of the history does when it stops before the end of the
// file's data (an unreadable record, or records behind a 0x1A): stop there
// without a word, or end the run with a diagnostic that names the file,
// the line and its text, so that the lab can mend it.
enum class HistoryTolerance { stop_silently, refuse_hidden_records };

struct History {
  std::vector<HistoryRecord> records;
  HistoryEnd end;
};

// Whether a target read from "Cibles.txt" is the sliding marker: any
// negative value, -1 as tulvet writes it or one typed as a fixed target.
// Zero, with or without a minus sign, is the fixed target 0.
template <typename Real>
bool is_sliding_target(Real cible) {
  return Real(0) > cible;
}

// Whether `value` stands in a number field of the history record as a
// number that a later reading takes back: finite, and not the asterisks of
// a value too wide for the field.
bool fits_history_field(double value);

// The lab's files. Each object owns its file's name, its unit, its record
// layouts and how it is opened: a reader opens for reading only (creating
// a missing file empty, and nothing else), so it never disturbs a writer;
// a writer opens only while its run holds the lab folder
// (Runtime::lock_folder), where leftovers of killed rewrites are swept.
// No program opens a lab file, or names its unit, any other way.

// "Ref_mat.txt", the history of accepted results.
class HistoryFile {
 public:
  explicit HistoryFile(Runtime& rt) : rt_(rt) {}

  // pendra's reading: all four fields of at most the first
  // kHistoryCapacity records, oldest first; the file is opened and closed.
  History read_records(HistoryTolerance tolerance,
                       Runtime::Location loc = Runtime::Location::current());

  // Opens the file for reading until close(), for read_results.
  void open(Runtime::Location loc = Runtime::Location::current());

  // tulvet's reading of the open file: the results (columns 1-8) of at most
  // the first kHistoryCapacity records, from its start. Stops silently;
  // gives the number of results read.
  std::int32_t read_results(std::span<double, kHistoryCapacity> results,
                            Runtime::Location loc = Runtime::Location::current());

  // ravlin's reading, in single precision: the results and, in
  // `last_target`, the target (columns 27-34) of the last record read in
  // full; the file is opened and closed. Stops silently; gives the number
  // of results read.
  std::int32_t read_chart(std::span<float, kHistoryCapacity> results,
                          float& last_target,
                          Runtime::Location loc = Runtime::Location::current());

  // Moves the older half of a full history to "Arch.txt" behind a header
  // dated `run_date`, then rewrites the history with the newer half and any
  // lines that stood behind the records read. Safe to repeat after a run
  // that failed or was killed part-way: a batch the archive already ends
  // with is not appended again, and a torn start of it is cut off first.
  void trim(std::span<const HistoryRecord> history, std::string_view run_date,
            Runtime::Location loc = Runtime::Location::current());

  // Files one accepted result: appended, synced, or nothing of it remains.
  void append(const HistoryRecord& record,
              Runtime::Location loc = Runtime::Location::current());

  // Ends the run on a value derived from the history that no record can
  // hold, quoting it.
  [[noreturn]] void fail_out_of_range(
      double value, Runtime::Location loc = Runtime::Location::current()) const;
  // Ends the run as a history that ran out before the values asked of it.
  [[noreturn]] void fail_too_short(
      Runtime::Location loc = Runtime::Location::current()) const;

  void close(Runtime::Location loc = Runtime::Location::current());

 private:
  Runtime& rt_;
};

// "Refusés.txt", the refused results.
class RefusedFile {
 public:
  explicit RefusedFile(Runtime& rt) : rt_(rt) {}
  // Files one refused result: appended, synced, or nothing of it remains.
  void append(const HistoryRecord& record,
              Runtime::Location loc = Runtime::Location::current());

 private:
  Runtime& rt_;
};

// "Arch.txt", the archive: batches of a dated header and the older half of
// a full history.
class ArchiveFile {
 public:
  explicit ArchiveFile(Runtime& rt) : rt_(rt) {}
  // Appends the batch of `records` dated `run_date`, unless the archive
  // already ends with it; a torn start of it is cut off first.
  void append_batch(std::span<const HistoryRecord> records,
                    std::string_view run_date,
                    Runtime::Location loc = Runtime::Location::current());

 private:
  Runtime& rt_;
};

// The two values of "Cibles.txt", by the names of its columns and of the
// screens: the target value `cible` and the standard deviation `e` (filed
// with each result as the history record's `target` and `sd`).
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
// hide every record filed behind it. `writable` judges a value about to be
// written as the file will hold it (rounded to its 5 decimals, or
// asterisks).
bool writable(CiblesValue which, double value);

// "Cibles.txt", the target record.
class TargetFile {
 public:
  explicit TargetFile(Runtime& rt) : rt_(rt) {}

  // pendra's reading of the first line: without an end or error branch,
  // so a missing value ends the run; a value that breaks the rule above
  // ends it as out of range, quoting its field.
  Cibles read(Runtime::Location loc = Runtime::Location::current());

  // ravlin's reading of the first line, in single precision: the end of
  // the file or a field that cannot be read stops the reading there and
  // the run goes on; a value read before the failing field keeps its new
  // value.
  void read_chart(float& cible, float& e,
                  Runtime::Location loc = Runtime::Location::current());

  // tulvet's rewrite with its one record; `date_text` is the run date
  // followed by two blanks. The old record stays whole until the new one is
  // synced in its place.
  void write(double cible, double e, std::string_view date_text,
             Runtime::Location loc = Runtime::Location::current());

 private:
  Runtime& rt_;
};

// "Val_jour.txt", the day's series, read one sample at a time.
class SeriesFile {
 public:
  explicit SeriesFile(Runtime& rt) : rt_(rt) {}
  void open(Runtime::Location loc = Runtime::Location::current());
  // The four values of the next sample, each sample from a new line: what
  // the read met (status 0, -1 at the end of the file, or the failure's
  // number, and the sample's line). A value left out (a null value, a slash
  // before the fourth) is a value that cannot be read.
  ReadResult read_sample(std::array<double, 4>& x,
                         Runtime::Location loc = Runtime::Location::current());
  // Ends the run with the diagnostic of a read that failed.
  [[noreturn]] void fail_read(
      const ReadResult& read,
      Runtime::Location loc = Runtime::Location::current());
  // Ends the run on a value read but out of range, quoted as `text`.
  [[noreturn]] void fail_out_of_range(
      std::string_view text,
      Runtime::Location loc = Runtime::Location::current());
  void close(Runtime::Location loc = Runtime::Location::current());

 private:
  Runtime& rt_;
};

// The series report "QC_MMDD_hhmmss.doc": created new, never over a file
// that stands at its name, and written in lines whose column 1 is a control
// character.
class ReportFile {
 public:
  explicit ReportFile(Runtime& rt) : rt_(rt) {}
  // "QC_MMDD_hhmmss.doc" from run_date (CCYYMMDD) and run_time (hhmmss.sss).
  static std::string name_for(const RunDateTime& when);
  // Creates the report of the run at `when`; a name already taken ends the
  // run before anything is written.
  void create(const RunDateTime& when,
              Runtime::Location loc = Runtime::Location::current());
  void write(const Layout& layout, std::span<const OutItem> items,
             Runtime::Location loc = Runtime::Location::current());
  void close(Runtime::Location loc = Runtime::Location::current());

 private:
  Runtime& rt_;
};


// A value for the out-of-range diagnostic: "NaN", "-Inf", "1000.0000".
std::string value_text(double value);

}  // namespace qc
