/*
 * Checks a Runtime end to end by running small program bodies through run_program and looking at
 * the memory console, the exit status and the lab files afterwards. Most tests build a LabRun,
 * which ties a MemoryConsole, a fixed clock, a temporary lab folder and a FaultyFileSystem to one
 * Runtime. Failures are provoked through that file system, through symlinks to special files and
 * folders, or through FaultyConsole. Where a test checks the diagnostic's location, the body
 * records a source_location on the line just before the call that fails, and the expected line
 * number is that line plus one.
 */
#include "common/runtime.h"

#include <fenv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/lab.h"

namespace qc {
namespace {

using test::TempLab;

// A run in a temporary lab folder over a memory console.
struct LabRun {
  // The three flags say which of keyboard, screen and error stream the MemoryConsole treats as a
  // console. The default of all false gives a run whose streams all act as redirected. The member
  // order below matters: lab, console and fs must exist before runtime is built from them.
  explicit LabRun(std::string keyboard = {}, bool keyboard_console = false,
               bool screen_console = false, bool error_console = false)
      : console(std::move(keyboard), keyboard_console, screen_console,
                error_console),
        runtime(console, test::fixed_clock(test::kTestReading), lab.path(),
                fs) {}

  int operator()(const std::function<void(Runtime&)>& body) {
    // run_program catches the RunEnded of any ending, so each call gives the exit status instead
    // of leaving the test.
    return run_program(runtime, body);
  }

  TempLab lab;
  MemoryConsole console;
  test::FaultyFileSystem fs;
  Runtime runtime;
};

// The first line of the error stream.
std::string first_error_line(const MemoryConsole& console) {
  // Error lines end in CRLF; when there is no CRLF, find gives npos and the whole stream comes
  // back.
  return console.error().substr(0, console.error().find("\r\n"));
}

TEST(RunDateTime, BothTextsFromOneReading) {
  int readings = 0;
  MemoryConsole console;
  // The clock counts its calls, so the test can show that date and time come from one reading and
  // not two.
  Runtime runtime(
      console,
      [&readings] {
        ++readings;
        return ClockReading{2001, 3, 3, 4, 5, 9, 7};
      },
      ".");
  RunDateTime now = runtime.run_date_time();
  EXPECT_EQ(now.date, "20010303");
  // From the reading 04:05:09 and 7 ms: zero-padded hhmmss, a dot, then three millisecond digits.
  EXPECT_EQ(now.time, "040509.007");
  EXPECT_EQ(readings, 1);
}

TEST(RunProgram, FloatingPointExceptionsMaskedRoundingToNearest) {
  // Even with traps enabled by whoever ran before, a division by zero and an
  // invalid operation give Inf and NaN silently.
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  // Traps and upward rounding are set before the run on purpose; run_program must reset both for
  // the body to see Inf, NaN and FE_TONEAREST.
  fesetround(FE_UPWARD);
  LabRun run;
  double inf = 0, nan = 0;
  int rounding = -1;
  EXPECT_EQ(run([&](Runtime&) {
              // volatile keeps the divisions at run time, so they go through the floating-point
              // environment set by run_program.
              volatile double zero = 0.0;
              inf = 1.0 / zero;
              nan = zero / zero;
              rounding = fegetround();
            }),
            0);
  EXPECT_TRUE(std::isinf(inf));
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_TRUE(std::signbit(nan)) << "0/0 has its sign bit set";
  EXPECT_EQ(rounding, FE_TONEAREST);
}

TEST(StopRun, EndsWithStatusZeroSendingThePendingLineEnd) {
  for (bool screen_console : {false, true}) {
    // stop_run ends the run by throwing, so `after` stays false. The pending line end of "Bonjour"
    // still goes out at the normal end. A screen that is a console also starts the record with a
    // carriage return.
    LabRun run("", false, screen_console, false);
    bool after = false;
    EXPECT_EQ(run([&](Runtime& rt) {
                rt.free_form_write(kScreenUnit, "Bonjour");
                rt.stop_run();
                after = true;
              }),
              0);
    EXPECT_FALSE(after);
    EXPECT_EQ(run.console.screen(),
              std::string(screen_console ? "\r" : "") + "Bonjour\r\n");
    EXPECT_EQ(run.console.error(), "");
  }
}

TEST(FatalFailure, HeldBackLineEndOnlyWhenScreenAndErrorAreConsoles) {
  const struct {
    bool screen_console, error_console;
    const char* screen;
  } cases[] = {
      {false, false, "Prompt :"},
      {false, true, "Prompt :"},
      {true, false, "\rPrompt :"},
      {true, true, "\rPrompt :\r\n"},
  };
  for (const auto& c : cases) {
    LabRun run("", false, c.screen_console, c.error_console);
    std::source_location where;
    const int status = run([&](Runtime& rt) {
      double value = 0;
      rt.free_form_write(kScreenUnit, "Prompt :");
      where = std::source_location::current();
      // The keyboard is empty, so this read meets end of file and ends the run with status 12. The
      // diagnostic names this line, one below `where`, and the test function TestBody.
      rt.free_form_read(kKeyboardUnit, {&value});
    });
    EXPECT_EQ(status, 12);
    EXPECT_EQ(run.console.screen(), c.screen);
    EXPECT_EQ(run.console.error(),
              "An endfile record was detected in a READ statement (unit=5).\r\n"
              " Error occurs at or near line " +
                  std::to_string(where.line() + 1) + " of TestBody\r\n");
  }
}

TEST(ErrorStream, PendingScreenLineEndGoesFirstOnSharedConsole) {
  const Layout message("('Attention')");
  for (bool both : {false, true}) {
    // The screen is always a console here; `both` only switches whether the error stream is a
    // console too.
    LabRun run("", false, true, both);
    run([&](Runtime& rt) {
      rt.free_form_write(kScreenUnit, "Prompt");
      rt.write_fields(kErrorUnit, message);
      rt.free_form_write(kScreenUnit, "Next");
    });
    EXPECT_EQ(run.console.error(), "Attention\r\n");
    // On a shared console the prompt's line is ended before the message;
    // the next screen record then starts its own line without another LF.
    EXPECT_EQ(run.console.screen(), both ? "\rPrompt\r\n\rNext\r\n"
                                         : "\rPrompt\r\nNext\r\n");
  }
}

// The pause text goes to the error stream in all four cases. A keyboard line is taken only when
// both are consoles, and then exactly one, "typed", which leaves "more\n" unread.
TEST(EndOfRunPause, WaitsOnlyWhenKeyboardAndErrorStreamAreConsoles) {
  const std::string kPause = "\r\nPress Enter to Continue.\r\n";
  for (bool keyboard_console : {false, true}) {
    for (bool error_console : {false, true}) {
      SCOPED_TRACE(testing::Message() << "keyboard console " << keyboard_console
                                      << ", error console " << error_console);
      LabRun run("typed\nmore\n", keyboard_console, false, error_console);
      EXPECT_EQ(run([](Runtime& rt) { rt.end_of_run_pause(); }), 0);
      EXPECT_EQ(run.console.error(), kPause);
      EXPECT_EQ(run.console.unread(),
                keyboard_console && error_console ? "more\n" : "typed\nmore\n");
    }
  }
}

TEST(EndOfRunPause, OnAConsoleEndsTheOpenScreenLineFirst) {
  // All three streams are consoles and the keyboard holds one empty line, so the pause can end
  // normally after closing "Verdict" with its CRLF.
  LabRun run("\n", true, true, true);
  EXPECT_EQ(run([](Runtime& rt) {
              rt.free_form_write(kScreenUnit, "Verdict");
              rt.end_of_run_pause();
            }),
            0);
  EXPECT_EQ(run.console.screen(), "\rVerdict\r\n");
  EXPECT_EQ(run.console.error(), "\r\nPress Enter to Continue.\r\n");
}

TEST(EndOfRunPause, EndOfInputAtThePauseIsFatal) {
  // With an empty keyboard on a console the pause read meets end of file. The default
  // PauseFailure::fatal turns that into the usual end-of-file diagnostic and status 12, after the
  // pause text.
  LabRun run("", true, false, true);
  EXPECT_EQ(run([](Runtime& rt) { rt.end_of_run_pause(); }), 12);
  const std::string pause = "\r\nPress Enter to Continue.\r\n";
  const std::string& error = run.console.error();
  ASSERT_EQ(error.substr(0, pause.size()), pause);
  EXPECT_EQ(error.substr(pause.size(), error.find("\r\n", pause.size()) -
                                           pause.size()),
            "An endfile record was detected in a READ statement (unit=5).");
}

// fail_read takes its exit status from the level of the read status. End of file is 12, the
// out-of-range statuses are 8, and the character and quoting statuses are 4.
TEST(FailRead, ExitStatusIsTheLevel) {
  const struct {
    int status;
    int exit_status;
  } cases[] = {{kEndOfFile, 12},
               {kInvalidCharacter, 4},
               {kRealOutOfRange, 8},
               {kIntegerOutOfRange, 8},
               {kQuotedForNumber, 4}};
  for (const auto& c : cases) {
    LabRun run;
    ReadResult result;
    result.status = c.status;
    result.insert = "9";
    // Unit 11 is never opened; fail_read only needs the status and insert of the result to build
    // its diagnostic.
    EXPECT_EQ(run([&](Runtime& rt) { rt.fail_read(11, result); }),
              c.exit_status);
  }
}

TEST(StatusRead, EndOfFileIsReturnedWithoutMessage) {
  LabRun run;
  int status = 0;
  EXPECT_EQ(run([&](Runtime& rt) {
              // Val_jour.txt does not exist yet: open_file creates it empty, so the first read
              // meets end of file at once.
              rt.open_file(10, "Val_jour.txt");
              double value = 1.5;
              const ReadResult read = rt.free_form_read_status(10, {&value});
              status = read.status;
              EXPECT_FALSE(read.end_mark.has_value());
              // A status read that meets end of file leaves its items as they were and gives no
              // end mark.
              EXPECT_EQ(value, 1.5);
            }),
            0);
  EXPECT_EQ(status, kEndOfFile);
  EXPECT_EQ(run.console.error(), "");
  EXPECT_TRUE(run.lab.exists("Val_jour.txt"));
}

TEST(DiagnosticSink, TakesTheLinesInsteadOfTheErrorStream) {
  LabRun run("", false, false, true);
  std::vector<std::vector<std::string>> shown;
  run.runtime.set_diagnostic_sink(
      [&](const std::vector<std::string>& lines) { shown.push_back(lines); });
  // The folder Missing does not exist, so the open fails with errno 2. The diagnostic line and its
  // location line reach the sink as one call of two lines, and nothing is written to the error
  // stream.
  EXPECT_EQ(run([](Runtime& rt) { rt.open_file(10, "Missing/Cibles.txt"); }),
            12);
  EXPECT_EQ(run.console.error(), "");
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].size(), 2u);
  EXPECT_EQ(shown[0][0],
            "An I/O error was detected (system call=open, errno=2, unit=10).");
}

// A memory console whose stream `unit` fails with `error`.
class FaultyConsole : public MemoryConsole {
 public:
  // `unit` names the one stream that fails, and `error` is the value that stream gives back; the
  // other streams behave as in MemoryConsole.
  FaultyConsole(int unit, int error, std::string keyboard = {})
      : MemoryConsole(std::move(keyboard)), unit_(unit), error_(error) {}
  std::optional<std::string> read_line(int& error) override {
    // Only a faulty keyboard makes reads fail: read_line reports `error_` and no line.
    if (unit_ == kKeyboardUnit) {
      error = error_;
      return std::nullopt;
    }
    return MemoryConsole::read_line(error);
  }
  int write(int unit, std::string_view bytes) override {
    // A write to the faulty unit returns `error_` instead of writing; the runtime treats a nonzero
    // result as a failed write.
    return unit == unit_ ? error_ : MemoryConsole::write(unit, bytes);
  }

 private:
  int unit_, error_;
};

// The file write happens before the console failure, so the test also shows that the open file is
// closed and cut at the failed end. Of "old 1\r\nold 2\r\n" only " new\r\n" remains, and the pause
// is never reached.
TEST(ConsoleStreams, FailuresEndTheRunNamingTheStreamOperation) {
  const struct {
    int unit;
    const char* line;
  } cases[] = {
      {kKeyboardUnit,
       "An I/O error was detected (stream operation=read, unit=5)."},
      {kScreenUnit,
       "An I/O error was detected (stream operation=write, unit=6)."},
  };
  for (const auto& c : cases) {
    TempLab lab;
    lab.write("Cibles.txt", "old 1\r\nold 2\r\n");
    // The keyboard holds "1\n", so in the screen case the read succeeds and the run goes on to the
    // screen write that fails.
    FaultyConsole console(c.unit, EPIPE, "1\n");
    Runtime runtime(console, test::fixed_clock(test::kTestReading), lab.path());
    EXPECT_EQ(run_program(runtime,
                          [](Runtime& rt) {
                            rt.open_file(10, "Cibles.txt");
                            rt.free_form_write(10, "new");
                            double value = 0;
                            rt.free_form_read(kKeyboardUnit, {&value});
                            rt.free_form_write(kScreenUnit, "Prompt");
                            rt.end_of_run_pause();
                          }),
              12);
    EXPECT_EQ(first_error_line(console), c.line);
    EXPECT_EQ(console.error().find("Press Enter"), std::string::npos);
    EXPECT_EQ(lab.read("Cibles.txt"), " new\r\n") << "closed and cut";
  }
}

TEST(ConsoleStreams, FailingErrorStreamStillEndsTheRun) {
  // Even the error stream, which carries the diagnostics themselves, can fail with ENOSPC; the run
  // must still end with status 12.
  FaultyConsole console(kErrorUnit, ENOSPC);
  Runtime runtime(console, test::fixed_clock(test::kTestReading), ".");
  EXPECT_EQ(run_program(runtime, [](Runtime& rt) { rt.end_of_run_pause(); }),
            12);
}

TEST(Keyboard, LinesWithCarriageReturnsAndEndOfDataByte) {
  // The empty first line holds no value and is passed over. The end-of-data byte ends the input
  // inside the third line: " 2" is still read, then end of file comes, and "3" is never reached.
  LabRun run("\r\n0.5\r\n 2\x1A\n3\n");
  std::vector<double> values;
  int last_status = 0;
  std::string last_record;
  run([&](Runtime& rt) {
    double value = 0;
    for (;;) {
      const ReadResult read = rt.free_form_read_status(kKeyboardUnit, {&value});
      last_status = read.status;
      if (read.status != kReadOk) break;
      values.push_back(value);
      last_record = read.record;
    }
  });
  EXPECT_EQ(values, (std::vector<double>{0.5, 2}));
  EXPECT_EQ(last_status, kEndOfFile);
  // The record given back is the line without its end-of-data byte.
  EXPECT_EQ(last_record, " 2");
}

// --- Files through the runtime -------------------------------------------

TEST(OpenFile, FailuresEndTheRunWithTheIoDiagnostic) {
  const struct {
    const char* name;
    std::function<void(TempLab&)> prepare;
    int error;
  } cases[] = {
      {"a folder", [](TempLab& lab) {
         std::filesystem::create_directory(lab.file("Cibles.txt"));
       }, EISDIR},
      {"inside a missing folder", [](TempLab& lab) {
         // The name is a dangling symlink into a folder that does not exist, so creating the
         // missing file fails with ENOENT.
         std::filesystem::create_symlink("Nowhere/Cibles.txt",
                                         lab.file("Cibles.txt"));
       }, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LabRun run;
    c.prepare(run.lab);
    EXPECT_EQ(run([](Runtime& rt) {
                rt.open_file(11, "Cibles.txt");
                rt.free_form_write(kScreenUnit, "not reached");
              }),
              12);
    // Nothing reaches the screen: the failed open ends the run before the next statement.
    EXPECT_EQ(run.console.screen(), "");
    EXPECT_EQ(first_error_line(run.console),
              "An I/O error was detected (system call=open, errno=" +
                  std::to_string(c.error) + ", unit=11).");
  }
}

TEST(OpenFile, ReadOnlyFileIsOpenedForReading) {
  // Run as an ordinary user when we are root: root may write anywhere.
  TempLab lab;
  lab.write("Ref_mat.txt", "  0.8000     20010303    0.8000  0.0200\r\n");
  std::filesystem::permissions(lab.file("Ref_mat.txt"),
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  // The folder is opened to all so that the child, once it runs as another user, can still reach
  // the file.
  std::filesystem::permissions(lab.path(), std::filesystem::perms::all);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    MemoryConsole console;
    Runtime runtime(console, test::fixed_clock(test::kTestReading), lab.path());
    int status = run_program(runtime, [](Runtime& rt) {
      // No access is given, so the default write access is asked for; on a read-only file the open
      // falls back to reading and must not cut the file.
      rt.open_file(10, "Ref_mat.txt");
      const Layout result_field("(A8)");
      std::string result(8, ' ');
      if (rt.read_fields_status(10, result_field, {&result}).status != kReadOk) return;
      if (result != "  0.8000") return;
      if (rt.read_fields_status(10, result_field, {&result}).status != kEndOfFile) {
        return;
      }
      rt.close_file(10);
      ReadResult ok;
      ok.status = kEndOfFile;
      // Each failed check above returns early, so the run ends normally with status 0 and the
      // child exits with 1.
      rt.fail_read(77, ok);  // exit 12 only when every step above held
    });
    _exit(status == 12 && console.error().find("unit=77") != std::string::npos
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The file is unchanged afterwards: the read-only open did not empty or cut it.
  EXPECT_EQ(lab.read("Ref_mat.txt"),
            "  0.8000     20010303    0.8000  0.0200\r\n");
}

TEST(Files, ClosedAndCutAtTheEndOfARunNormalOrFatal) {
  for (bool fatal : {false, true}) {
    SCOPED_TRACE(fatal ? "fatal failure" : "normal end");
    LabRun run;
    // Cibles.txt is opened at the start and is rewritten: at the end it is cut after the new
    // record. Arch.txt is opened to append and keeps its old line.
    run.lab.write("Cibles.txt", "old 1\r\nold 2\r\nold 3\r\n");
    run.lab.write("Arch.txt", "a\r\n");
    const int status = run([&](Runtime& rt) {
      rt.open_file(12, "Cibles.txt");
      rt.open_file(11, "Arch.txt", FilePosition::append);
      rt.free_form_write(12, "new");
      rt.free_form_write(11, "b");
      // Unit 13 is never opened; fail_io only builds the diagnostic, yet the open files 11 and 12
      // are still closed and cut as at a normal end.
      if (fatal) rt.fail_io(13, "read", 5);
    });
    EXPECT_EQ(status, fatal ? 12 : 0);
    EXPECT_EQ(run.lab.read("Cibles.txt"), " new\r\n");
    EXPECT_EQ(run.lab.read("Arch.txt"), "a\r\n b\r\n");
    EXPECT_FALSE(run.runtime.is_open(11));
    EXPECT_FALSE(run.runtime.is_open(12));
  }
}

TEST(Files, UnitIsReusedAfterClosing) {
  LabRun run;
  run.lab.write("Ref_mat.txt", "1\r\n2\r\n");
  std::vector<std::string> seen;
  EXPECT_EQ(run([&](Runtime& rt) {
              for (int pass = 0; pass < 2; ++pass) {
                // Reopening a closed unit starts the file from the beginning again, so both passes
                // see 1 and 2.
                rt.open_file(10, "Ref_mat.txt");
                double value = 0;
                while (rt.free_form_read_status(10, {&value}).status == kReadOk) {
                  seen.push_back(std::to_string(static_cast<int>(value)));
                }
                rt.close_file(10);
              }
              // Arch.txt does not exist: opening it to append creates it, and the record goes to
              // the empty file.
              rt.open_file(10, "Arch.txt", FilePosition::append);
              rt.free_form_write(10, "x");
            }),
            0);
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "1", "2"}));
  EXPECT_EQ(run.lab.read("Arch.txt"), " x\r\n");
}

TEST(Files, OpeningAnOpenUnitClosesItsFileFirst) {
  LabRun run;
  run.lab.write("A.txt", "1\r\n2\r\n");
  EXPECT_EQ(run([](Runtime& rt) {
              rt.open_file(10, "A.txt");
              rt.free_form_write(10, "x");
              // Opening unit 10 again closes A.txt first, so A.txt is cut to the one record
              // written to it instead of keeping "2".
              rt.open_file(10, "B.txt", FilePosition::append);
              rt.free_form_write(10, "y");
            }),
            0);
  EXPECT_EQ(run.lab.read("A.txt"), " x\r\n");
  EXPECT_EQ(run.lab.read("B.txt"), " y\r\n");
}

TEST(Files, RewindForgetsTheEndOfFile) {
  LabRun run;
  run.lab.write("Ref_mat.txt", "7\r\n");
  std::vector<int> statuses;
  run([&](Runtime& rt) {
    rt.open_file(10, "Ref_mat.txt");
    double value = 0;
    statuses.push_back(rt.free_form_read_status(10, {&value}).status);
    statuses.push_back(rt.free_form_read_status(10, {&value}).status);
    statuses.push_back(rt.free_form_read_status(10, {&value}).status);
    rt.rewind_file(10);
    statuses.push_back(rt.free_form_read_status(10, {&value}).status);
  });
  // After end of file each further read on the unit gives -1 again, until rewind_file makes the
  // next read start at the first record.
  EXPECT_EQ(statuses, (std::vector<int>{0, -1, -1, 0}));
}

TEST(Files, FailedWriteEndsTheRunAndCutsThePartialRecord) {
  LabRun run;
  // Writes to /dev/full fail with ENOSPC, errno 28, as the expected diagnostic says.
  std::filesystem::create_symlink("/dev/full", run.lab.file("Cibles.txt"));
  EXPECT_EQ(run([](Runtime& rt) {
              rt.open_file(10, "Cibles.txt");
              rt.free_form_write(10, "  0.80000");
              rt.free_form_write(kScreenUnit, "not reached");
            }),
            12);
  // The failed file write ends the run before the screen write, so the screen stays empty.
  EXPECT_EQ(run.console.screen(), "");
  EXPECT_EQ(first_error_line(run.console),
            "An I/O error was detected (system call=write, errno=28, "
            "unit=10).");
}

// The diagnostic of a failed write, located at the line of `where`.
std::string write_diagnostic(int error, int unit, int line) {
  // The two lines of a write diagnostic, CRLF-ended, located at `line` of TestBody.
  return "An I/O error was detected (system call=write, errno=" +
         std::to_string(error) + ", unit=" + std::to_string(unit) +
         ").\r\n Error occurs at or near line " + std::to_string(line) +
         " of TestBody\r\n";
}

// Records held back in a file fail when they go out: still exactly one
// diagnostic, located at the write of the first record that failed (or at
// the close that writes the report's last line end), and the file ends with
// its last whole line.
TEST(Files, FailedWriteOfAReportGivesOneDiagnostic) {
  enum class Fault { disk_full, second_line, closing_line_end };
  const struct {
    const char* name;
    Fault fault;
    std::string report;
  } cases[] = {
      {"full disk", Fault::disk_full, ""},
      {"disk full in the second line", Fault::second_line, "line 1"},
      {"disk full at the last line end", Fault::closing_line_end,
       "line 1\r\nline 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LabRun run;
    if (c.fault == Fault::disk_full) {
      std::filesystem::create_symlink("/dev/full", run.lab.file("QC.doc"));
    }
    if (c.fault != Fault::disk_full) {
      run.fs.limit_size(c.fault == Fault::second_line ? 10 : 15);
    }
    std::source_location first, second, close;
    const int status = run([&](Runtime& rt) {
      // No write here can fail on the full disk yet, since the first record is held back, but the
      // diagnostic still names the write of that record.
      rt.open_file(8, "QC.doc", FilePosition::start,
                   RecordStyle::carriage_control);
      first = std::source_location::current();
      rt.free_form_write(8, "line 1");
      second = std::source_location::current();
      rt.free_form_write(8, "line 2");
      close = std::source_location::current();
      rt.close_file(8);
    });
    EXPECT_EQ(status, 12);
    const std::source_location& failed =
        c.fault == Fault::disk_full     ? first
        : c.fault == Fault::second_line ? second
                                        : close;
    EXPECT_EQ(run.console.error(),
              write_diagnostic(c.fault == Fault::disk_full ? ENOSPC : EFBIG, 8,
                               static_cast<int>(failed.line()) + 1));
    if (c.fault != Fault::disk_full) {
      // The file ends with its last whole line and nothing of the record that did not fit.
      EXPECT_EQ(run.lab.read("QC.doc"), c.report);
    }
  }
}

// Nothing more reaches the console after a write that failed, even while
// its record was held back: the failure ends the run first.
TEST(Files, HeldBackWriteFailsBeforeTheConsoleGoesOn) {
  const struct {
    const char* name;
    std::function<void(Runtime&)> next;
  } cases[] = {
      {"screen", [](Runtime& rt) { rt.free_form_write(kScreenUnit, "Verdict"); }},
      {"error stream",
       [](Runtime& rt) { rt.write_fields(kErrorUnit, Layout("('Note')")); }},
      {"keyboard",
       [](Runtime& rt) {
         double value = 0;
         rt.free_form_read(kKeyboardUnit, {&value});
       }},
      {"pause", [](Runtime& rt) { rt.end_of_run_pause(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All streams are consoles and the keyboard holds "1\n". After each failure that line is still
    // unread, the screen is still empty, and the one diagnostic names the file write.
    LabRun run("1\n", true, true, true);
    std::filesystem::create_symlink("/dev/full", run.lab.file("Cibles.txt"));
    std::source_location where;
    const int status = run([&](Runtime& rt) {
      rt.open_file(10, "Cibles.txt");
      where = std::source_location::current();
      // The record sent to /dev/full is held back, so the write itself does not fail yet; the
      // failure comes out before whatever the console does next.
      rt.free_form_write(10, "  0.80000");
      c.next(rt);
    });
    EXPECT_EQ(status, 12);
    EXPECT_EQ(run.console.screen(), "");
    EXPECT_EQ(run.console.error(),
              write_diagnostic(ENOSPC, 10, static_cast<int>(where.line()) + 1));
    EXPECT_EQ(run.console.unread(), "1\n");
  }
}

// The same at the end of the run: the held-back record fails first, so the
// run ends as a failed one, without the normal end's line end on a
// redirected screen.
TEST(Files, HeldBackWriteFailsBeforeTheNormalEnd) {
  LabRun run;
  std::filesystem::create_symlink("/dev/full", run.lab.file("Cibles.txt"));
  std::source_location where;
  const int status = run([&](Runtime& rt) {
    // On a redirected screen this line is still waiting for its line end when the held-back file
    // record fails at the end of the body.
    rt.free_form_write(kScreenUnit, "Target written");
    rt.open_file(10, "Cibles.txt");
    where = std::source_location::current();
    rt.free_form_write(10, "  0.80000");
  });
  EXPECT_EQ(status, 12);
  // The run ends as a failed one, so the normal end's CRLF for "Target written" never goes out.
  EXPECT_EQ(run.console.screen(), "Target written");
  EXPECT_EQ(run.console.error(),
            write_diagnostic(ENOSPC, 10, static_cast<int>(where.line()) + 1));
}

TEST(Files, FailedReadEndsTheRunInEveryForm) {
  LabRun run;
  // Reading this special file through the symlink fails in the operating system with errno 5.
  std::filesystem::create_symlink("/proc/self/mem", run.lab.file("Mem.txt"));
  EXPECT_EQ(run([](Runtime& rt) {
              rt.open_file(10, "Mem.txt");
              double value = 0;
              // Even the status form of the read ends the run here: its statuses only cover what
              // the read met in the data, not operating-system failures.
              rt.free_form_read_status(10, {&value});
            }),
            12);
  EXPECT_EQ(first_error_line(run.console),
            "An I/O error was detected (system call=read, errno=5, unit=10).");
}

TEST(Files, RewriteCutShortByAFailureKeepsTheRecordsWrittenBefore) {
  // Unit 10 rewrites the history; the failure on unit 11 ends the run: the
  // history holds exactly what was written, nothing of its older records.
  LabRun run;
  run.lab.write("Ref_mat.txt", "old 1\r\nold 2\r\nold 3\r\n");
  // A folder named Arch.txt makes the append open on unit 11 fail and end the run with status 12.
  std::filesystem::create_directory(run.lab.file("Arch.txt"));
  EXPECT_EQ(run([](Runtime& rt) {
              rt.open_file(10, "Ref_mat.txt");
              rt.free_form_write(10, "kept");
              rt.open_file(11, "Arch.txt", FilePosition::append);
            }),
            12);
  // Ref_mat.txt was opened at the start, so closing it at the failed end cuts it after " kept\r\n"
  // and drops its three old records.
  EXPECT_EQ(run.lab.read("Ref_mat.txt"), " kept\r\n");
}

TEST(Files, SeriesReportControlCharactersThroughTheRuntime) {
  LabRun run;
  // A carriage-control character '1' turns into a form feed in the file, while the blank that
  // free_form_write puts in front becomes an ordinary line.
  const Layout header("('1', 'Page 1')");
  EXPECT_EQ(run([&](Runtime& rt) {
              rt.open_file(20, "QC_0303_140509.doc", FilePosition::start,
                           RecordStyle::carriage_control);
              rt.free_form_write(20, "first");
              rt.write_fields(20, header);
              // An empty free-form record is only its blank control character, which gives an
              // empty line, "\r\n".
              rt.free_form_write(20, "");
            }),
            0);
  EXPECT_EQ(run.lab.read("QC_0303_140509.doc"),
            "first\r\n\fPage 1\r\n\r\n");
}

}  // namespace
}  // namespace qc
