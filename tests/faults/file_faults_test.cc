// Files that cannot be opened or written, at each point where a program
// writes them, and a lab folder that refuses writing. Every such run ends
// with the I/O diagnostic naming the file's unit and exit status 12, and
// every record that stood in a file before the run is still there, byte for
// byte.
//
// The tests run as root, so permission bits alone would make no open fail.
// The faults used instead, on the real programs:
// - a link to /dev/full, for a file the program only writes: every write
//   fails as on a full disk (ENOSPC);
// - a folder of the file's name: the open fails (EISDIR);
// - for a lab folder that refuses writing, the permission bits made to count
//   by running the program without the capability that overrides them.
// And on the programs run in-process, through a file system that fails on
// demand: a limit on the size of the files written, a little above the
// file's present size, so that the record is cut off part-way (EFBIG), as
// when the disk fills during the write; for a file rewritten from its
// start, a limit below the new content; for the trim, a limit on every file
// but the archive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "refcontrol/pendra.h"
#include "series/morsk.h"
#include "target/tulvet.h"
#include "tests/faults/fault_lab.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/in_process.h"
#include "tests/support/pty.h"

namespace qc::faults {
namespace {

namespace fs = std::filesystem;

using test::io_error;

// Labs, each as the program finds it on the morning of the run.

// A history for tulvet and a target file that has never been written.
void new_target_lab(const test::TempLab& lab) {
  lab.write(kRefMatFile, history(12));
  lab.write(kCiblesFile, "");
}

void series_lab(const test::TempLab& lab) { lab.write(kSeriesFile, small_series()); }

// A program: its binary, and its logic for the runs in-process.
struct Program {
  const char* binary;
  void (*run)(Runtime&);
};
#ifdef QC_PENDRA_BINARY
const Program kPendra{QC_PENDRA_BINARY, refcontrol::run};
#endif
#ifdef QC_TULVET_BINARY
const Program kTulvet{QC_TULVET_BINARY, target::run};
#endif
#ifdef QC_MORSK_BINARY
const Program kMorsk{QC_MORSK_BINARY, series::run};
#endif

enum class Fault { disk_full, folder, size_limit, small_size_limit };

const char* fault_name(Fault fault) {
  switch (fault) {
    case Fault::disk_full: return "disk full";
    case Fault::folder: return "folder";
    case Fault::size_limit: return "size limit";
    case Fault::small_size_limit: return "small size limit";
  }
  return "";
}

// The diagnostic of a run whose file on `unit` fails as `fault` says.
std::string fault_diagnostic(Fault fault, int unit) {
  switch (fault) {
    case Fault::disk_full: return io_error("write", ENOSPC, unit);
    case Fault::folder: return io_error("open", EISDIR, unit);
    case Fault::size_limit:
    case Fault::small_size_limit: return io_error("write", EFBIG, unit);
  }
  return "";
}

// Makes `name` of a real program's lab fail as `fault` says.
void apply(Fault fault, const test::TempLab& lab, const char* name) {
  const fs::path path = lab.file(name);
  if (fault == Fault::disk_full) {
    fs::remove(path);
    fs::create_symlink("/dev/full", path);
  } else if (fault == Fault::folder) {
    fs::remove(path);
    fs::create_directory(path);
  }
}

struct FileFault {
  const Program& program;
  void (*prepare)(const test::TempLab&);
  const char* input;
  const char* file;  // the file made to fail
  Fault fault;
  int unit;  // the file's, as the diagnostic names it
  Clock clock = Clock::system;
};

void check_fault(const FileFault& c) {
  SCOPED_TRACE(std::string(c.program.binary) + ", " + c.file + ", " +
               fault_name(c.fault));
  test::TempLab lab;
  c.prepare(lab);
  if (c.fault == Fault::size_limit || c.fault == Fault::small_size_limit) {
    // The disk fills during the write.
    const Files before = regular_files(lab);
    test::FaultyFileSystem file_system;
    const fs::path path = lab.file(c.file);
    const auto size = fs::exists(path) ? fs::file_size(path) : 0;
    file_system.limit_size(static_cast<off_t>(
        c.fault == Fault::size_limit ? size + 20 : 20));
    const test::RunResult run =
        test::run_in(lab, c.program.run, c.input, file_system);
    EXPECT_EQ(run.status, 12);
    EXPECT_TRUE(one_diagnostic(run.error, fault_diagnostic(c.fault, c.unit)));
    EXPECT_EQ(regular_files(lab), before);
    EXPECT_EQ(lab.files().size(), before.size()) << "something left beside them";
    return;
  }
  apply(c.fault, lab, c.file);
  const Files before = regular_files(lab);

  const test::ProcessResult run =
      test::run_process(c.program.binary, options_for(lab, c.input, c.clock));

  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 12);
  EXPECT_TRUE(one_diagnostic(run.err, fault_diagnostic(c.fault, c.unit)));
  EXPECT_EQ(regular_files(lab), before);
  if (c.fault == Fault::folder) {
    EXPECT_TRUE(fs::is_empty(lab.file(c.file)));
  }
}

#ifdef QC_PENDRA_BINARY
// Filing the day's result and trimming a full history. The history itself
// is read before it is written, so it cannot be a link to /dev/full.
TEST(FileFaults, PendraFilingAndArchiving) {
  const FileFault cases[] = {
      {kPendra, daily_lab, "0.81\n", kRefMatFile, Fault::size_limit, 10},
      {kPendra, daily_lab, "0.9\n", kRefusesFile, Fault::disk_full, 10},
      {kPendra, daily_lab, "0.9\n", kRefusesFile, Fault::folder, 10},
      {kPendra, daily_lab, "0.9\n", kRefusesFile, Fault::size_limit, 10},
      {kPendra, full_history_lab, "0.81\n", kArchiveFile, Fault::disk_full, 12},
      {kPendra, full_history_lab, "0.81\n", kArchiveFile, Fault::folder, 12},
      {kPendra, full_history_lab, "0.81\n", kArchiveFile, Fault::size_limit, 12},
  };
  for (const FileFault& c : cases) check_fault(c);
}

// The trim has appended the archive batch; the disk then fills part-way
// through the history's rewrite. The history keeps all its records, so each
// of them is in one of the two files, and the archived ones in both.
TEST(FileFaults, PendraTrimRewriteRunningOutOfRoom) {
  test::TempLab lab;
  full_history_lab(lab);
  Files after = regular_files(lab);
  after[kArchiveFile] += std::string(50, ' ') + "20010303\r\n" + history(50);

  test::FaultyFileSystem file_system;
  // 23 records of the new history fit, the 24th is cut off.
  file_system.limit_size(1024, kArchiveFile);
  const test::RunResult run = test::run_in(lab, kPendra.run, "0.81\n", file_system);

  EXPECT_EQ(run.status, 12);
  EXPECT_TRUE(one_diagnostic(run.error, io_error("write", EFBIG, 10)));
  EXPECT_EQ(regular_files(lab), after);
  EXPECT_EQ(lab.files().size(), after.size()) << "something left beside them";
}

// The history can fail only once it has been read: while the operator
// types the day's value, it is replaced by a folder or by a full disk.
TEST(FileFaults, PendraHistoryFailingWhileTheValueIsTyped) {
  for (const Fault fault : {Fault::folder, Fault::disk_full}) {
    SCOPED_TRACE(fault_name(fault));
    test::TempLab lab;
    daily_lab(lab);
    const Files before = regular_files(lab);
    test::PtyRun terminal(QC_PENDRA_BINARY, {.folder = lab.path()});
    ASSERT_TRUE(terminal.wait_for("?  "));
    fs::rename(lab.file(kRefMatFile), lab.file("history.kept"));
    apply(fault, lab, kRefMatFile);
    terminal.send("0.81\n");
    EXPECT_EQ(terminal.wait_exit(), 12);
    EXPECT_NE(terminal.output().find("\r\n" + fault_diagnostic(fault, 10) + "\r\n"),
              std::string::npos)
        << terminal.output();
    EXPECT_EQ(terminal.output().find("Press Enter"), std::string::npos);
    Files after = regular_files(lab);
    after[kRefMatFile] = lab.read("history.kept");
    after.erase("history.kept");
    EXPECT_EQ(after, before);
  }
}
#endif

#ifdef QC_TULVET_BINARY
// "Cibles.txt" is written only after the answer "y".
TEST(FileFaults, TulvetTargetRecord) {
  const char* sliding = "g\nf\n0.02\ny\n";
  const FileFault cases[] = {
      {kTulvet, target_lab, sliding, kCiblesFile, Fault::disk_full, 11},
      {kTulvet, target_lab, sliding, kCiblesFile, Fault::folder, 11},
      {kTulvet, new_target_lab, sliding, kCiblesFile, Fault::size_limit, 11},
      // The earlier target stays until the new one is written whole.
      {kTulvet, target_lab, sliding, kCiblesFile, Fault::small_size_limit, 11},
  };
  for (const FileFault& c : cases) check_fault(c);
}
#endif

#ifdef QC_MORSK_BINARY
// The report's name is known to the second in advance, and a report is
// created new or not at all: whatever stands at its name (a link, a folder,
// a report of a run in the same second) ends the run before anything is
// written, with a diagnostic that says why; nothing is written through it,
// the file a link leads to is neither created nor changed, and nothing is
// left behind.
TEST(FileFaults, MorskReportNeverWritesOverAnything) {
  const std::string taken =
      "The file " + std::string(kReportName) +
      " already exists and is never written over; nothing was written, run "
      "again in a moment (unit=8).";
  const struct {
    const char* name;
    void (*prepare)(const test::TempLab&);
    const char* link_to;  // else a folder or an older report
    bool folder;
  } cases[] = {
      {"link to a device", series_lab, "/dev/full", false},
      {"link to the series", series_lab, kSeriesFile, false},
      {"dangling link", series_lab, "planted.doc", false},
      {"link to a folder", series_lab, ".", false},
      {"a folder", series_lab, nullptr, true},
      // The run ends before the series is opened: none is created.
      {"a folder, no series", [](const test::TempLab&) {}, nullptr, true},
      {"report of the same second", series_lab, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempLab lab;
    c.prepare(lab);
    if (c.link_to != nullptr) {
      fs::create_symlink(c.link_to, lab.file(kReportName));
    } else if (c.folder) {
      fs::create_directory(lab.file(kReportName));
    } else {
      lab.write(kReportName, "an older report of this second, longer than one line\r\n" +
                             std::string(8000, 'x'));
    }
    const Files before = regular_files(lab);
    const std::size_t entries = lab.files().size();
    const test::ProcessResult run =
        test::run_process(QC_MORSK_BINARY, options_for(lab, "", Clock::fixed));
    EXPECT_EQ(run.exit_status, 12);
    EXPECT_TRUE(one_diagnostic(run.err, taken));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(regular_files(lab), before);
    EXPECT_EQ(lab.files().size(), entries) << "something left behind";
    if (c.link_to != nullptr) {
      EXPECT_EQ(fs::read_symlink(lab.file(kReportName)), c.link_to);
      EXPECT_FALSE(lab.exists("planted.doc"));
    }
  }
}

// A report that fills the disk halfway through the listing keeps the lines
// written whole before the failure and nothing of the line that failed.
TEST(FileFaults, MorskReportCutAtTheLastWholeLine) {
  test::TempLab whole;
  series_lab(whole);
  test::FaultyFileSystem unlimited;
  ASSERT_EQ(test::run_in(whole, kMorsk.run, "", unlimited).status, 0);
  const std::string report = whole.read(kReportName);

  test::TempLab lab;
  series_lab(lab);
  test::FaultyFileSystem file_system;
  file_system.limit_size(1200);
  ASSERT_GT(report.size(), 1200u);
  const test::RunResult run = test::run_in(lab, kMorsk.run, "", file_system);
  EXPECT_EQ(run.status, 12);
  EXPECT_TRUE(one_diagnostic(run.error, io_error("write", EFBIG, 8)));
  const std::string cut = lab.read(kReportName);
  ASSERT_LT(cut.size(), report.size());
  EXPECT_EQ(cut, report.substr(0, cut.size()));
  // Every line of the report is preceded by CR LF: the next line's own.
  EXPECT_EQ(report.substr(cut.size(), 2), "\r\n");
  EXPECT_EQ(lab.read(kSeriesFile), small_series());
}
#endif

// Endless bytes without a line end, from a file or the keyboard, under a
// limit on the address space: the run ends with the read's diagnostic in
// bounded memory instead of exhausting it. The sanitizers' shadow memory
// does not fit such a limit.
TEST(FileFaults, EndlessRecordEndsTheRunInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit leaves no room for the sanitizers";
#endif
  const struct {
    const char* binary;
    const char* endless_file;  // a link to /dev/zero; else the keyboard
    std::string diagnostic;
  } cases[] = {
#ifdef QC_PENDRA_BINARY
      {QC_PENDRA_BINARY, kRefMatFile, io_error("read", EOVERFLOW, 10)},
      {QC_PENDRA_BINARY, nullptr,
       "An I/O error was detected (stream operation=read, unit=5)."},
#endif
#ifdef QC_MORSK_BINARY
      {QC_MORSK_BINARY, kSeriesFile, io_error("read", EOVERFLOW, 9)},
#endif
#ifdef QC_TULVET_BINARY
      {QC_TULVET_BINARY, nullptr,
       "An I/O error was detected (stream operation=read, unit=5)."},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.binary) + " " + (c.endless_file ? c.endless_file : "keyboard"));
    test::TempLab lab;
    history_lab(lab, 12);
    if (c.endless_file != nullptr) {
      fs::remove(lab.file(c.endless_file));
      fs::create_symlink("/dev/zero", lab.file(c.endless_file));
    }
    test::ProcessOptions options = options_for(lab, "", Clock::fixed);
    options.args = {"-c",
                    std::string("ulimit -v 400000 && exec \"$0\"") +
                        (c.endless_file ? " </dev/null" : " </dev/zero"),
                    c.binary};
    const test::ProcessResult run = test::run_process("/bin/sh", options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 12) << "signal " << run.signal;
    EXPECT_TRUE(one_diagnostic(run.err, c.diagnostic));
  }
}

#ifdef QC_PENDRA_BINARY
// A lab shared by a group: folder and files writable by the group, each
// member running the programs as himself. A member's trim rewrites the
// history and keeps its group and mode, so the next member still files into
// it. A user outside the group who may write the files but not give them
// the group is refused with that cause, the history kept.
TEST(FileFaults, GroupSharedLab) {
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) {
    GTEST_SKIP() << "runs as other users through setpriv, as root";
  }
  constexpr int kLabGroup = 4242;
  const struct {
    const char* name;
    fs::perms mode;  // of the folder and its files
    std::vector<int> users;  // one run each, in turn; the first trims
    int last_status;
    std::string diagnostic;  // of the last run
  } cases[] = {
      {"members of the group", fs::perms(0664), {5001, 5002, 5001}, 0, ""},
      {"a user outside the group", fs::perms(0666), {5003}, 12,
       io_error("fchown", EPERM, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempLab lab;
    full_history_lab(lab);
    for (const auto& entry : fs::directory_iterator(lab.path())) {
      ASSERT_EQ(::chown(entry.path().c_str(), 0, kLabGroup), 0);
      fs::permissions(entry.path(), c.mode);
    }
    ASSERT_EQ(::chown(lab.path().c_str(), 0, kLabGroup), 0);
    fs::permissions(lab.path(), fs::perms(0777) & ~(fs::perms(0666) ^ c.mode));
    const std::string history_before = lab.read(kRefMatFile);
    for (std::size_t i = 0; i < c.users.size(); ++i) {
      const std::string user = std::to_string(c.users[i]);
      const bool member = c.last_status == 0;
      test::ProcessOptions options = options_for(lab, "0.8\n");
      options.args = {"--reuid=" + user, "--regid=" + user, "--clear-groups"};
      if (member) {
        options.args.back() = "--groups=" + std::to_string(kLabGroup);
      }
      options.args.insert(options.args.end(), {"--", QC_PENDRA_BINARY});
      const test::ProcessResult run = test::run_process("/usr/bin/setpriv", options);
      SCOPED_TRACE("run " + std::to_string(i + 1) + " as " + user);
      if (i + 1 < c.users.size() || c.last_status == 0) {
        EXPECT_EQ(run.exit_status, 0) << run.err;
        struct stat info;
        ASSERT_EQ(::stat(lab.file(kRefMatFile).c_str(), &info), 0);
        EXPECT_EQ(info.st_gid, static_cast<gid_t>(kLabGroup));
        EXPECT_EQ(info.st_mode & 0777, static_cast<mode_t>(c.mode));
      } else {
        EXPECT_EQ(run.exit_status, c.last_status);
        EXPECT_TRUE(one_diagnostic(run.err, c.diagnostic));
        EXPECT_EQ(lab.read(kRefMatFile), history_before);
      }
    }
    if (c.last_status == 0) {
      // Trimmed to 50 by the first run, then one result filed by each.
      EXPECT_EQ(test::lines_of(lab.read(kRefMatFile)).size(), 50 + c.users.size());
    }
    for (const std::string& name : lab.files()) {
      EXPECT_EQ(name.find(".txt."), std::string::npos) << name;
    }
  }
}
#endif

// A lab folder whose files and folder may be read but not written. Without
// the capability that lets root ignore permission bits, root meets them like
// any user; another user meets them anyway.
class ReadOnlyLab : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() == 0 && !fs::exists(kSetpriv)) {
      GTEST_SKIP() << "no " << kSetpriv << " to run without CAP_DAC_OVERRIDE";
    }
  }

  void lock(const test::TempLab& lab) {
    for (const auto& entry : fs::directory_iterator(lab.path())) {
      fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read |
                                        fs::perms::others_read);
    }
    lock_folder(lab);
  }

  // Files may still be written, none created.
  void lock_folder(const test::TempLab& lab) {
    fs::permissions(lab.path(), fs::perms::owner_read | fs::perms::owner_exec);
  }

  test::ProcessResult run(const char* binary, const test::TempLab& lab,
                          const char* input, Clock clock) {
    test::ProcessOptions options = options_for(lab, input, clock);
    if (::geteuid() != 0) return test::run_process(binary, options);
    options.args = {"--bounding-set=-dac_override", "--", binary};
    return test::run_process(kSetpriv, options);
  }

  static constexpr const char* kSetpriv = "/usr/bin/setpriv";
};

// Files and folder locked, or the folder only: a file rewritten from its
// start is first written aside, in the lab folder, so when the folder
// refuses that, the file is left as it was.
TEST_F(ReadOnlyLab, EveryProgramEndsWhereItWouldWrite) {
  const struct {
    const char* binary;
    void (*prepare)(const test::TempLab&);
    const char* input;
    std::string diagnostic;
    bool folder_only = false;  // the files may still be written
    const char* grown = nullptr;  // a file that took records before the end
    std::string records{};        // what it took
  } cases[] = {
#ifdef QC_PENDRA_BINARY
      // The history opens for reading only; the record then cannot go in.
      {QC_PENDRA_BINARY, daily_lab, "0.81\n", io_error("open", EACCES, 10)},
      {QC_PENDRA_BINARY, target_lab, "0.9\n", io_error("open", EACCES, 10)},
      {QC_PENDRA_BINARY, [](const test::TempLab& lab) {
         history_lab(lab, 100);
       },
       "0.81\n", io_error("open", EACCES, 12)},
      // The archive batch goes in; the history cannot be rewritten.
      {QC_PENDRA_BINARY, full_history_lab, "0.81\n",
       io_error("open", EACCES, 10), true, kArchiveFile,
       std::string(50, ' ') + "20010303\r\n" + history(50)},
#endif
#ifdef QC_TULVET_BINARY
      {QC_TULVET_BINARY, target_lab, "g\nf\n0.02\ny\n",
       io_error("open", EACCES, 11)},
      {QC_TULVET_BINARY, target_lab, "g\nf\n0.02\ny\n",
       io_error("open", EACCES, 11), true},
#endif
#ifdef QC_MORSK_BINARY
      {QC_MORSK_BINARY, series_lab, "", io_error("open", EACCES, 8)},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.binary) + " " + c.input +
                 (c.folder_only ? " (folder only)" : ""));
    test::TempLab lab;
    c.prepare(lab);
    Files after = regular_files(lab);
    if (c.grown != nullptr) after[c.grown] += c.records;
    if (c.folder_only) {
      lock_folder(lab);
    } else {
      lock(lab);
    }
    const test::ProcessResult result =
        run(c.binary, lab, c.input, Clock::fixed);
    EXPECT_EQ(result.exit_status, 12);
    EXPECT_TRUE(one_diagnostic(result.err, c.diagnostic));
    EXPECT_EQ(regular_files(lab), after);
  }
}

}  // namespace
}  // namespace qc::faults
