// The run of one program: its console, its record files by unit number, its
// clock reading, and its two ways to end (stop_run, fatal_failure).
//
// Every read, write, open and close of the programs goes through a Runtime.
// Ending a run throws RunEnded, which run_program catches and turns into the
// exit status, so a whole program can be run in-process by a test.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/file_modes.h"
#include "common/file_system.h"
#include "common/free_form.h"
#include "common/io_items.h"
#include "common/layout.h"
#include "common/status.h"

namespace qc {

// Thrown to end a run; carries the exit status (0, 4, 8 or 12).
struct RunEnded {
  int exit_status;
};

// One reading of the local clock.
struct ClockReading {
  int year, month, day, hour, minute, second, millisecond;
};
using Clock = std::function<ClockReading()>;
ClockReading read_system_clock();

// run_date "CCYYMMDD" and run_time "hhmmss.sss" from one clock reading.
struct RunDateTime {
  std::string date;
  std::string time;
};


struct Diagnostic;  // diagnostic.h
class RecordFile;   // record_file.h
class ScreenWriter; // screen.h

class Runtime {
 public:
  using Location = std::source_location;

  // `directory` is the lab folder in which bare file names are resolved;
  // its files are reached through `fs`.
  Runtime(ConsoleIo& console, Clock clock,
          std::filesystem::path directory = ".",
          FileSystem& fs = real_file_system());
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Reads the clock once and gives run_date and run_time from that reading.
  RunDateTime run_date_time();

  // Files. A missing file is created empty at once; an existing one is opened
  // as `access` says (read-write, else read-only, when not given); a folder
  // is never taken for a record file.
  void open_file(int unit, std::string_view name,
                 FilePosition position = FilePosition::start,
                 RecordStyle style = RecordStyle::plain,
                 Access access = Access::write,
                 Location loc = Location::current());
  void close_file(int unit, Location loc = Location::current());
  void rewind_file(int unit, Location loc = Location::current());
  // Before appending: ends the file's last line when it lacks its line end,
  // after taking back an end-of-data byte that ends the file.
  void end_last_line(int unit, Location loc = Location::current());
  // For a file opened to append: its last `count` bytes (all of it when
  // shorter), and cutting them off.
  std::string file_tail(int unit, std::size_t count,
                        Location loc = Location::current());
  void cut_file_tail(int unit, std::size_t count,
                     Location loc = Location::current());
  // Takes the lab folder for this run alone: a second run that finds it
  // taken ends at once with a diagnostic, before it touches any file. The
  // folder stays taken until unlock_folder or the end of the Runtime.
  void lock_folder(Location loc = Location::current());
  void unlock_folder();
  bool holds_folder() const;
  bool is_open(int unit) const;

  // One write operation with a layout, to unit 6 (screen), 0 (error stream)
  // or an open file.
  void write_fields(int unit, const Layout& layout,
                    std::initializer_list<OutItem> items = {},
                    Location loc = Location::current());
  void write_fields(int unit, const Layout& layout,
                    std::span<const OutItem> items,
                    Location loc = Location::current());
  // One free-form record: a blank, then `text` (already encoded).
  void free_form_write(int unit, std::string_view text = {},
                       Location loc = Location::current());

  // Reads without end or error branch: any failure is fatal. What the read
  // took comes back, to quote a value refused after it was read.
  ReadResult read_fields(int unit, const Layout& layout,
                         std::initializer_list<InItem> items,
                         Location loc = Location::current());
  ReadResult free_form_read(int unit, std::initializer_list<InItem> items,
                            FreeFormRules rules = {},
                            Location loc = Location::current());
  // Reads with branches or a status variable: what the read met comes back
  // (status 0, -1 end of file, 171, 173, 176, 182, with what a diagnostic
  // of it needs). Failures of the operating system are still fatal.
  ReadResult read_fields_status(int unit, const Layout& layout,
                                std::initializer_list<InItem> items,
                                Location loc = Location::current());
  ReadResult free_form_read_status(int unit,
                                   std::initializer_list<InItem> items,
                                   FreeFormRules rules = {},
                                   Location loc = Location::current());

  // Ends the run with the diagnostic of a failed read on `unit`.
  [[noreturn]] void fail_read(int unit, const ReadResult& result,
                              Location loc = Location::current());
  // Ends the run as a read on `unit` of a value out of range: the value was
  // read, but the program cannot use it ("Real number (T)is out of range
  // (unit=N).", exit status 8), with `value_text` as T.
  [[noreturn]] void fail_out_of_range(int unit, std::string_view value_text,
                                      Location loc = Location::current());
  // Ends the run with a diagnostic (diagnostic.h): on the error stream (or
  // the diagnostic sink), then every file closed as at a normal end, and
  // the diagnostic's level as the exit status.
  [[noreturn]] void fatal_failure(const Diagnostic& diagnostic,
                                  Location loc = Location::current());
  // Ends the run as a read on `unit` that met the end of its file where a
  // value was needed.
  [[noreturn]] void fail_end_of_file(int unit,
                                     Location loc = Location::current());
  // Ends the run with "An I/O error was detected (system call=S, errno=E,
  // unit=N)." (exit status 12).
  [[noreturn]] void fail_io(int unit, std::string_view system_call, int error,
                            Location loc = Location::current());

  // The empty line and "Press Enter to Continue." on the error stream, then
  // one keyboard line when keyboard and error stream are both consoles.
  // What a failure there does: end the run as any failure does, or, for a
  // run whose work is already done and on the disk, nothing: the run then
  // ends normally, since a failure status would invite running it again.
  enum class PauseFailure { fatal, ignored };
  void end_of_run_pause(PauseFailure on_failure = PauseFailure::fatal,
                        Location loc = Location::current());

  // The normal end: pending screen line end, files closed in unit order.
  [[noreturn]] void stop_run();
  // The end of a run whose program has already told the operator why it
  // cannot go on (a window that could not be made): files closed as at a
  // normal end, and `exit_status`.
  [[noreturn]] void abort_run(int exit_status);

  // A windowed program has no console: its diagnostic lines are handed to
  // this sink (to show them in one message box) instead of the error stream.
  using DiagnosticSink = std::function<void(const std::vector<std::string>&)>;
  void set_diagnostic_sink(DiagnosticSink sink);

 private:
  // The last steps of stop_run and abort_run: the files closed in unit
  // order, then the end with `exit_status`, unless a close fails.
  [[noreturn]] void close_files_and_end(int exit_status, Location loc);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs `body` as one program run: sets the floating-point environment (all
// exceptions masked, round to nearest), calls the body, ends with stop_run if
// the body returns, and returns the exit status.
int run_program(Runtime& runtime, const std::function<void(Runtime&)>& body);

// main() of a program: the process's own console, clock and working folder.
int run_main(const std::function<void(Runtime&)>& body);

}  // namespace qc
