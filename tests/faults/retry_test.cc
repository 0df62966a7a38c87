// A run stopped by a failure of any one call of the file system, then the
// run of the next day: the files lose no record, hold none twice, keep no
// part of a batch and nothing beside them. And a second run while the lab
// folder is in use touches nothing.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/lab_files.h"
#include "refcontrol/pendra.h"
#include "target/tulvet.h"
#include "tests/faults/fault_lab.h"
#include "tests/support/faulty_file_system.h"

namespace qc::faults {
namespace {

// The number of calls of the file system in a run of `program` in a lab
// prepared by `prepare`.
std::size_t calls_of_a_run(void (*program)(Runtime&),
                           void (*prepare)(const test::TempLab&),
                           const std::string& input) {
  test::TempLab lab;
  prepare(lab);
  test::FaultyFileSystem file_system;
  const InProcessRun run = run_in_process(program, lab, input, file_system);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return file_system.calls().size();
}

#ifdef QC_PENDRA_BINARY
// Each call of a run of pendra fails in turn; the day after, pendra runs
// again, and each of its calls succeeds. The two days' results are told
// apart by their values.
TEST(FailedRunRepeated, PendraFilesEveryRecordOnce) {
  const struct {
    const char* name;
    void (*prepare)(const test::TempLab&);
    const char* first;   // the result typed on the failing run
    const char* second;  // and on the next day's
  } cases[] = {
      {"trim, then an accepted result", full_history_lab, "0.811", "0.812"},
      {"an accepted result", daily_lab, "0.811", "0.812"},
      {"a refused result", daily_lab, "0.911", "0.912"},
  };
  for (const auto& c : cases) {
    const std::string first = std::string(c.first) + "\n";
    const std::string second = std::string(c.second) + "\n";
    const std::size_t calls = calls_of_a_run(refcontrol::run, c.prepare, first);
    ASSERT_GT(calls, 10u) << c.name;
    for (std::size_t failing = 0; failing < calls; ++failing) {
      test::TempLab lab;
      c.prepare(lab);
      const Files before = regular_files(lab);
      test::FaultyFileSystem file_system;
      file_system.fail_call(failing, EIO);
      const InProcessRun failed =
          run_in_process(refcontrol::run, lab, first, file_system);
      const auto call = file_system.calls().at(failing);
      SCOPED_TRACE(std::string(c.name) + ", call " + std::to_string(failing) +
                   ": " + call.function + " " + call.file);
      test::FaultyFileSystem sound;
      const InProcessRun next = run_in_process(refcontrol::run, lab, second, sound);
      EXPECT_EQ(next.exit_status, 0) << next.err;
      // Field width 8, four decimals: "  0.8110".
      const std::vector<std::string> results = {
          "  " + std::string(c.first) + "0", "  " + std::string(c.second) + "0"};
      EXPECT_TRUE(every_record_once(lab, before, results, {results[1]}));
      if (failed.exit_status == 0) continue;  // a call whose failure is harmless
      EXPECT_EQ(failed.exit_status, 12) << failed.err;
    }
  }
}
#endif

#ifdef QC_TULVET_BINARY
// Each call of tulvet's writing of the target fails in turn: the target
// file holds the old record or the new one, never a mix, and nothing is
// left beside it; the next run writes the new one.
TEST(FailedRunRepeated, TulvetLeavesOneTargetRecord) {
  const auto prepare = [](const test::TempLab& lab) { history_lab(lab, 12); };
  const std::string input = "g\nf\n0.02\ny\n";
  const std::string written = "  -1.00000   0.02000   20010303  \r\n";
  const std::size_t calls = calls_of_a_run(target::run, prepare, input);
  for (std::size_t failing = 0; failing < calls; ++failing) {
    test::TempLab lab;
    prepare(lab);
    const Files before = regular_files(lab);
    test::FaultyFileSystem file_system;
    file_system.fail_call(failing, EIO);
    run_in_process(target::run, lab, input, file_system);
    SCOPED_TRACE("call " + std::to_string(failing) + ": " +
                 file_system.calls().at(failing).function);
    const std::string target = lab.read(kCiblesFile);
    EXPECT_TRUE(target == before.at(kCiblesFile) || target == written) << target;
    EXPECT_EQ(lab.files().size(), before.size()) << "something left beside them";
    EXPECT_EQ(lab.read(kRefMatFile), before.at(kRefMatFile));
    test::FaultyFileSystem sound;
    EXPECT_EQ(run_in_process(target::run, lab, input, sound).exit_status, 0);
    EXPECT_EQ(lab.read(kCiblesFile), written);
  }
}
#endif

// While one run holds the lab folder, pendra and tulvet end at once with a
// diagnostic that says why, creating no missing file and changing none.
TEST(OneWriterAtATime, ASecondRunEndsAndTouchesNothing) {
  const struct {
    const char* name;
    void (*program)(Runtime&);
    void (*prepare)(const test::TempLab&);
    const char* input;
  } cases[] = {
#ifdef QC_PENDRA_BINARY
      {"pendra, trim due", refcontrol::run, full_history_lab, "0.81\n"},
      {"pendra, new lab", refcontrol::run, [](const test::TempLab&) {}, "0.81\n"},
#endif
#ifdef QC_TULVET_BINARY
      {"tulvet", target::run, [](const test::TempLab& lab) { history_lab(lab, 12); },
       "g\nf\n0.02\ny\n"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempLab lab;
    c.prepare(lab);
    const Files before = regular_files(lab);
    MemoryConsole console;
    Runtime holder(console, test::fixed_clock(test::kTestReading), lab.path());
    holder.lock_folder();
    test::FaultyFileSystem file_system;
    const InProcessRun second = run_in_process(c.program, lab, c.input, file_system);
    EXPECT_EQ(second.exit_status, 12);
    EXPECT_TRUE(one_diagnostic(second.err, kFolderInUse));
    EXPECT_EQ(regular_files(lab), before);
    EXPECT_EQ(lab.files().size(), before.size());
    // The folder only is opened and locked: no file of the lab.
    for (const auto& call : file_system.calls()) {
      EXPECT_TRUE(call.function == "open" || call.function == "flock" ||
                  call.function == "close")
          << call.function << " " << call.file;
    }
  }
}

}  // namespace
}  // namespace qc::faults
