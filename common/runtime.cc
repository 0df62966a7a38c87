#include "common/runtime.h"

#include <fcntl.h>
#include <fenv.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>

#include "common/compose.h"
#include "common/diagnostic.h"
#include "common/free_form.h"
#include "common/keyboard_source.h"
#include "common/read_fields.h"
#include "common/record_file.h"
#include "common/record_source.h"
#include "common/run_clock.h"
#include "common/screen.h"

namespace qc {
namespace {

// Passes the records of one read through, keeping a copy of the last one.
class RecordingSource : public RecordSource {
 public:
  RecordingSource(RecordSource& source, std::string& last)
      : source_(source), last_(last) {}

  std::optional<std::string> next_record() override {
    std::optional<std::string> record = source_.next_record();
    if (record) last_ = *record;
    return record;
  }

 private:
  RecordSource& source_;
  std::string& last_;
};

bool is_console_unit(int unit) {
  return unit == kKeyboardUnit || unit == kScreenUnit || unit == kErrorUnit;
}

// Where a file failure is to be located: a held-back record names the write
// that gave it, anything else the operation that failed.
std::source_location located(const FileError& e,
                             const std::source_location& loc) {
  return e.origin.value_or(loc);
}

// Ends the run with the diagnostic of a failed operation on the file of
// `unit`.
[[noreturn]] void fail_file(Runtime& runtime, int unit, const FileError& e,
                            const std::source_location& loc) {
  runtime.fatal_failure(file_diagnostic(unit, e, located(e, loc)),
                        located(e, loc));
}

}  // namespace

struct Runtime::Impl {
  Impl(ConsoleIo& io, Clock c, std::filesystem::path dir, FileSystem& f)
      : console(io),
        clock(std::move(c)),
        directory(std::move(dir)),
        fs(f),
        screen(io),
        keyboard(io) {}

  ConsoleIo& console;
  Clock clock;
  std::filesystem::path directory;
  FileSystem& fs;
  ScreenWriter screen;
  KeyboardSource keyboard;
  std::map<int, std::unique_ptr<RecordFile>> files;
  int folder_lock = -1;  // the lab folder, held locked
  // The run's work is done and on the disk: the console can no longer make
  // it fail.
  bool console_failures_ignored = false;
  // The strings of the last write operation, composed over by the next one
  // so that a run of writes reuses their room.
  std::vector<std::string> composed;
  DiagnosticSink sink;

  bool both_consoles() const {
    return console.is_console(kScreenUnit) && console.is_console(kErrorUnit);
  }

  RecordFile& file(int unit) {
    auto it = files.find(unit);
    if (it == files.end()) {
      throw std::logic_error("unit " + std::to_string(unit) + " is not open");
    }
    return *it->second;
  }

  RecordSource& source(int unit) {
    if (unit == kKeyboardUnit) return keyboard;
    return file(unit);
  }

  // Runs `op` on the open file of `unit`; a failure of the file ends the run
  // with its diagnostic.
  template <typename Op>
  auto on_file(Runtime& runtime, int unit, const std::source_location& loc,
               Op op) {
    try {
      return op(file(unit));
    } catch (const FileError& e) {
      fail_file(runtime, unit, e, loc);
    }
  }

  // Sends records to the error stream, each with its line end, no control
  // column: 0, or the errno value of a failed write.
  int send_error_lines(std::span<const std::string> records) {
    std::string out;
    for (const std::string& record : records) {
      out += record;
      out += '\n';
    }
    return console.write(kErrorUnit, with_crlf(out));
  }

  // Error-stream records: the held-back screen line end first when both
  // streams show on the same console, then each record and its line end.
  void write_error_records(std::span<const std::string> records) {
    if (both_consoles() && screen.send_pending() != 0) {
      throw ConsoleError{kScreenUnit, "write"};
    }
    if (send_error_lines(records) != 0) {
      throw ConsoleError{kErrorUnit, "write"};
    }
  }

  // Sends the records held back by the open files, in increasing unit
  // order, up to the first file that fails.
  std::optional<std::pair<int, FileError>> flush_files() {
    for (auto& [unit, file] : files) {
      try {
        file->flush();
      } catch (const FileError& e) {
        return std::make_pair(unit, e);
      }
    }
    return std::nullopt;
  }

  // Closes every open file in increasing unit order. A file whose closing
  // fails is gone from the table before the failure is reported, so the end
  // of a run never meets it twice.
  std::optional<std::pair<int, FileError>> close_next() {
    while (!files.empty()) {
      auto node = files.extract(files.begin());
      try {
        node.mapped()->close();
      } catch (const FileError& e) {
        return std::make_pair(node.key(), e);
      }
    }
    return std::nullopt;
  }

  // Before the console shows more or waits for the operator, the records
  // held back go to their files: a write that fails there ends the run
  // before the run seems to go on past it.
  void flush_before_console(Runtime& runtime,
                            const std::source_location& loc) {
    if (auto failed = flush_files()) {
      fail_file(runtime, failed->first, failed->second, loc);
    }
  }

  void send_records(Runtime& runtime, int unit,
                    std::span<const std::string> records,
                    const std::source_location& loc);
  template <typename Read>
  ReadResult guarded_read(Runtime& runtime, int unit,
                          const std::source_location& loc, Read read);
  [[noreturn]] void end_run(const Diagnostic& diagnostic,
                            const std::source_location& loc);
};

Runtime::Runtime(ConsoleIo& console, Clock clock,
                 std::filesystem::path directory, FileSystem& fs)
    : impl_(std::make_unique<Impl>(console, std::move(clock),
                                   std::move(directory), fs)) {}

Runtime::~Runtime() {
  // A run torn down without its end (an exception of the program itself):
  // still leave every file as a normal end would.
  while (impl_->close_next()) {
  }
  unlock_folder();
}

// One writer at a time: runs that write the lab's files take an exclusive
// lock on the folder itself (no lock file to create, to leave behind or to
// be removed by hand), which the system drops when the process ends, however
// it ends. A run that finds the folder taken ends at once instead of
// waiting: pendra holds the folder while its operator types the day's
// result, which may take any time, and a second screen that silently hung
// would look broken. Ending with a plain diagnostic, before any file is
// opened or created, tells the operator what to do and changes nothing.
void Runtime::lock_folder(Location loc) {
  if (impl_->folder_lock >= 0) return;
  FileSystem& fs = impl_->fs;
  const int fd =
      fs.open(impl_->directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) fatal_failure(folder_lock_diagnostic("open", errno, loc), loc);
  while (fs.flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    fs.close(fd);
    fatal_failure(folder_lock_diagnostic("flock", error, loc), loc);
  }
  impl_->folder_lock = fd;
}

RunDateTime Runtime::run_date_time() {
  return format_run_date_time(impl_->clock());
}

void Runtime::unlock_folder() {
  if (impl_->folder_lock < 0) return;
  impl_->fs.close(impl_->folder_lock);
  impl_->folder_lock = -1;
}

bool Runtime::holds_folder() const { return impl_->folder_lock >= 0; }

void Runtime::open_file(int unit, std::string_view name, FilePosition position,
                        RecordStyle style, Access access, Location loc) {
  if (is_console_unit(unit)) {
    throw std::logic_error("unit " + std::to_string(unit) +
                           " is a console stream");
  }
  if (is_open(unit)) close_file(unit, loc);
  try {
    impl_->files[unit] = std::make_unique<RecordFile>(
        impl_->directory / std::filesystem::path(std::string(name)), position,
        style, impl_->fs, access);
  } catch (const FileError& e) {
    impl_->files.erase(unit);
    if (access == Access::create_new && e.error == EEXIST) {
      impl_->end_run(name_taken_diagnostic(unit, name, loc), loc);
    }
    fail_file(*this, unit, e, loc);
  }
}

void Runtime::close_file(int unit, Location loc) {
  auto it = impl_->files.find(unit);
  if (it == impl_->files.end()) return;
  std::unique_ptr<RecordFile> file = std::move(it->second);
  impl_->files.erase(it);
  try {
    file->close();
  } catch (const FileError& e) {
    fail_file(*this, unit, e, loc);
  }
}

void Runtime::end_last_line(int unit, Location loc) {
  impl_->on_file(*this, unit, loc, [&](RecordFile& file) {
    return file.end_last_line();
  });
}

std::string Runtime::file_tail(int unit, std::size_t count, Location loc) {
  return impl_->on_file(*this, unit, loc, [&](RecordFile& file) {
    return file.tail(count);
  });
}

void Runtime::cut_file_tail(int unit, std::size_t count, Location loc) {
  impl_->on_file(*this, unit, loc, [&](RecordFile& file) {
    return file.cut_tail(count);
  });
}

void Runtime::rewind_file(int unit, Location loc) {
  impl_->on_file(*this, unit, loc, [&](RecordFile& file) {
    return file.rewind();
  });
}

bool Runtime::is_open(int unit) const { return impl_->files.contains(unit); }

void Runtime::write_fields(int unit, const Layout& layout,
                           std::initializer_list<OutItem> items, Location loc) {
  write_fields(unit, layout, std::span<const OutItem>(items.begin(), items.size()),
               loc);
}

// Sends the records of one write operation to their destination.
void Runtime::Impl::send_records(Runtime& runtime, int unit,
                                 std::span<const std::string> records,
                                 const std::source_location& loc) {
  if (is_console_unit(unit)) flush_before_console(runtime, loc);
  try {
    if (unit == kScreenUnit) {
      if (screen.write_operation(records) != 0) {
        throw ConsoleError{kScreenUnit, "write"};
      }
    } else if (unit == kErrorUnit) {
      write_error_records(records);
    } else if (unit == kKeyboardUnit) {
      throw std::logic_error("the keyboard cannot be written");
    } else {
      RecordFile& target = file(unit);
      for (const std::string& record : records) {
        target.write_record(record, loc);
      }
    }
  } catch (const FileError& e) {
    fail_file(runtime, unit, e, loc);
  } catch (const ConsoleError& e) {
    runtime.fail_io(e.unit, e.operation, 0, loc);
  }
}

void Runtime::write_fields(int unit, const Layout& layout,
                           std::span<const OutItem> items, Location loc) {
  // Taken out while in use: a write made while these records are sent (a
  // diagnostic) composes into strings of its own.
  std::vector<std::string> records = std::move(impl_->composed);
  compose(layout, items, records);
  impl_->send_records(*this, unit, records, loc);
  impl_->composed = std::move(records);
}

void Runtime::free_form_write(int unit, std::string_view text, Location loc) {
  std::string record = " ";
  record += text;
  impl_->send_records(*this, unit, std::span<const std::string>(&record, 1),
                      loc);
}

// Runs one read of `unit` and hands back all that it met: with the last
// record it took, and at the end of a file's data the 0x1A that ended it.
template <typename Read>
ReadResult Runtime::Impl::guarded_read(Runtime& runtime, int unit,
                                       const std::source_location& loc,
                                       Read read) {
  if (unit == kKeyboardUnit) flush_before_console(runtime, loc);
  try {
    std::string last;
    RecordingSource recording(source(unit), last);
    ReadResult result = read(recording);
    if (result.record.empty()) result.record = std::move(last);
    if (result.status == kEndOfFile && unit != kKeyboardUnit) {
      result.end_mark = file(unit).end_mark();
    }
    return result;
  } catch (const FileError& e) {
    fail_file(runtime, unit, e, loc);
  } catch (const ConsoleError& e) {
    runtime.fail_io(e.unit, e.operation, 0, loc);
  }
}

ReadResult Runtime::read_fields(int unit, const Layout& layout,
                                std::initializer_list<InItem> items,
                                Location loc) {
  ReadResult result = read_fields_status(unit, layout, items, loc);
  if (result.status != kReadOk) fail_read(unit, result, loc);
  return result;
}

ReadResult Runtime::free_form_read(int unit,
                                   std::initializer_list<InItem> items,
                                   FreeFormRules rules, Location loc) {
  ReadResult result = free_form_read_status(unit, items, rules, loc);
  if (result.status != kReadOk) fail_read(unit, result, loc);
  return result;
}

ReadResult Runtime::read_fields_status(int unit, const Layout& layout,
                                       std::initializer_list<InItem> items,
                                       Location loc) {
  return impl_->guarded_read(*this, unit, loc, [&](RecordSource& s) {
    return qc::read_fields(s, layout,
                           std::span<const InItem>(items.begin(), items.size()));
  });
}

ReadResult Runtime::free_form_read_status(int unit,
                                          std::initializer_list<InItem> items,
                                          FreeFormRules rules,
                                          Location loc) {
  return impl_->guarded_read(*this, unit, loc, [&](RecordSource& s) {
    return qc::free_form_read(
        s, std::span<const InItem>(items.begin(), items.size()), rules);
  });
}

// Steps of fatal_failure after the diagnostic is chosen. Nothing here can
// start another fatal failure: console writes that fail are ignored (there
// is nowhere left to report them), and a file that cannot be closed adds its
// own diagnostic and raises the exit status to 12.
void Runtime::Impl::end_run(const Diagnostic& diagnostic,
                            const std::source_location& loc) {
  if (both_consoles()) screen.send_pending();
  auto show = [this](const std::vector<std::string>& lines) {
    if (sink) {
      sink(lines);
    } else {
      send_error_lines(lines);
    }
  };
  show(diagnostic.lines);
  int level = diagnostic.level;
  while (auto failed = close_next()) {
    Diagnostic more = file_diagnostic(failed->first, failed->second,
                                      located(failed->second, loc));
    show(more.lines);
    level = std::max(level, more.level);
  }
  throw RunEnded{level};
}

void Runtime::fatal_failure(const Diagnostic& diagnostic, Location loc) {
  impl_->end_run(diagnostic, loc);
}

void Runtime::fail_end_of_file(int unit, Location loc) {
  ReadResult end;
  end.status = kEndOfFile;
  fail_read(unit, end, loc);
}

void Runtime::fail_read(int unit, const ReadResult& result, Location loc) {
  impl_->end_run(read_diagnostic(unit, result, loc), loc);
}

void Runtime::fail_out_of_range(int unit, std::string_view value_text,
                                Location loc) {
  ReadResult result;
  result.status = kRealOutOfRange;
  result.insert = std::string(value_text);
  fail_read(unit, result, loc);
}

void Runtime::fail_io(int unit, std::string_view system_call, int error,
                      Location loc) {
  // A console stream has no system error number to show: its parenthesis
  // names the stream operation that failed.
  impl_->end_run(is_console_unit(unit)
                     ? console_io_diagnostic(unit, system_call, loc)
                     : io_diagnostic(unit, system_call, error, loc),
                 loc);
}

void Runtime::end_of_run_pause(PauseFailure on_failure, Location loc) {
  static const std::string kPause[] = {"", "Press Enter to Continue."};
  impl_->flush_before_console(*this, loc);
  const bool ignored = on_failure == PauseFailure::ignored;
  if (ignored) impl_->console_failures_ignored = true;
  try {
    impl_->write_error_records(kPause);
  } catch (const ConsoleError& e) {
    if (ignored) return;
    fail_io(e.unit, e.operation, 0, loc);
  }
  if (!impl_->console.is_console(kKeyboardUnit) ||
      !impl_->console.is_console(kErrorUnit)) {
    return;
  }
  std::optional<std::string> line;
  try {
    line = impl_->keyboard.next_record();
  } catch (const ConsoleError& e) {
    if (ignored) return;
    fail_io(e.unit, e.operation, 0, loc);
  }
  if (!line && !ignored) fail_end_of_file(kKeyboardUnit, loc);
}

void Runtime::stop_run() {
  const Location here = Location::current();
  impl_->flush_before_console(*this, here);
  if (impl_->screen.send_pending() != 0 &&
      !impl_->console_failures_ignored) {
    fail_io(kScreenUnit, "write", 0, here);
  }
  close_files_and_end(kNormalEnd, here);
}

void Runtime::abort_run(int exit_status) {
  const Location here = Location::current();
  impl_->flush_before_console(*this, here);
  close_files_and_end(exit_status, here);
}

void Runtime::close_files_and_end(int exit_status, Location loc) {
  if (auto failed = impl_->close_next()) {
    fail_file(*this, failed->first, failed->second, loc);
  }
  throw RunEnded{exit_status};
}

void Runtime::set_diagnostic_sink(DiagnosticSink sink) {
  impl_->sink = std::move(sink);
}

int run_program(Runtime& runtime, const std::function<void(Runtime&)>& body) {
  fesetround(FE_TONEAREST);
  feclearexcept(FE_ALL_EXCEPT);
  fedisableexcept(FE_ALL_EXCEPT);
  try {
    body(runtime);
    runtime.stop_run();
  } catch (const RunEnded& ended) {
    return ended.exit_status;
  }
}

int run_main(const std::function<void(Runtime&)>& body) {
  Runtime runtime(system_console(), read_system_clock, ".");
  return run_program(runtime, body);
}

}  // namespace qc
