// A run stopped by a failure of any one call of the file system, then the
// run of the next day: the files lose no record, hold none twice, keep no
// part of a batch and nothing beside them. The failing run's status tells
// the truth: 0 exactly when its record is filed, a failure status when
// nothing of it remains unless its diagnostic says it may. And a second run
// while the lab folder is in use touches nothing.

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
#include "tests/support/in_process.h"
#include "tests/support/text.h"

namespace qc::faults {
namespace {

// The diagnostic line of a failure whose filing could not be undone.
constexpr std::string_view kMayRemain = "may stand in the file all the same";

// How many records of the history and the refused file hold `result` in
// their result field.
std::size_t filed(const test::TempLab& lab, const std::string& result) {
  std::size_t count = 0;
  for (const char* file : {kRefMatFile, kRefusesFile}) {
    if (!lab.exists(file)) continue;
    for (const std::string& line : test::lines_of(lab.read(file))) {
      if (line.starts_with(result + " ")) ++count;
    }
  }
  return count;
}

// The number of calls of the file system in a run of `program` in a lab
// prepared by `prepare`.
std::size_t calls_of_a_run(void (*program)(Runtime&),
                           void (*prepare)(const test::TempLab&),
                           const std::string& input) {
  test::TempLab lab;
  prepare(lab);
  test::FaultyFileSystem file_system;
  const test::RunResult run = test::run_in(lab, program, input, file_system);
  EXPECT_EQ(run.status, 0) << run.error;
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
      // The refused file is created by the filing, the history by the
      // reading: the folder entry of each must be synced with the record.
      {"the first refused result", target_lab, "0.911", "0.912"},
      {"the first result of a new lab",
       [](const test::TempLab& lab) { lab.write(kCiblesFile, test::kFixedTarget); },
       "0.811", "0.812"},
  };
  for (const auto& c : cases) {
    const std::string first = std::string(c.first) + "\n";
    const std::string second = std::string(c.second) + "\n";
    const std::vector<std::string> results = {result_field(c.first),
                                              result_field(c.second)};
    const std::size_t calls = calls_of_a_run(refcontrol::run, c.prepare, first);
    ASSERT_GT(calls, 10u) << c.name;
    for (std::size_t failing = 0; failing < calls; ++failing) {
      test::TempLab lab;
      c.prepare(lab);
      const Files before = regular_files(lab);
      test::FaultyFileSystem file_system;
      file_system.fail_call(failing, EIO);
      const test::RunResult failed =
          test::run_in(lab, refcontrol::run, first, file_system);
      const auto call = file_system.calls().at(failing);
      SCOPED_TRACE(std::string(c.name) + ", call " + std::to_string(failing) +
                   ": " + call.function + " " + call.file);
      if (failed.status == 0) {
        // A call whose failure loses nothing: the record is filed.
        EXPECT_EQ(filed(lab, results[0]), 1u) << failed.error;
      } else {
        EXPECT_EQ(failed.status, 12) << failed.error;
        if (failed.error.find(kMayRemain) == std::string::npos) {
          EXPECT_EQ(filed(lab, results[0]), 0u)
              << "a failure status, and the record filed:\n" << failed.error;
        }
      }
      test::FaultyFileSystem sound;
      const test::RunResult next = test::run_in(lab, refcontrol::run, second, sound);
      EXPECT_EQ(next.status, 0) << next.error;
      EXPECT_TRUE(every_record_once(lab, before, results, {results[1]}));
    }
  }
}
#endif

#ifdef QC_TULVET_BINARY
// Each call of tulvet's writing of the target fails in turn: the target
// file holds the old record or the new one, never a mix, and nothing is
// left beside it; the next run writes the new one.
TEST(FailedRunRepeated, TulvetLeavesOneTargetRecord) {
  const std::string input = "g\nf\n0.02\ny\n";
  const std::string written = "  -1.00000   0.02000   20010303  \r\n";
  // A target record replaced, and the first one of a new lab.
  for (void (*prepare)(const test::TempLab&) :
       {&target_lab,
        +[](const test::TempLab& lab) { lab.write(kRefMatFile, history(12)); }}) {
    const std::size_t calls = calls_of_a_run(target::run, prepare, input);
    for (std::size_t failing = 0; failing < calls; ++failing) {
      test::TempLab lab;
      prepare(lab);
      Files before = regular_files(lab);
      const std::size_t entries = lab.files().size();
      before.try_emplace(kCiblesFile, "");
      test::FaultyFileSystem file_system;
      file_system.fail_call(failing, EIO);
      const test::RunResult failed =
          test::run_in(lab, target::run, input, file_system);
      SCOPED_TRACE("call " + std::to_string(failing) + ": " +
                   file_system.calls().at(failing).function);
      const std::string target =
          lab.exists(kCiblesFile) ? lab.read(kCiblesFile) : "";
      if (failed.status == 0) {
        EXPECT_EQ(target, written);
      } else if (failed.error.find(kMayRemain) == std::string::npos) {
        EXPECT_EQ(target, before.at(kCiblesFile)) << failed.error;
      } else {
        EXPECT_TRUE(target == before.at(kCiblesFile) || target == written) << target;
      }
      EXPECT_LE(lab.files().size(), entries + 1) << "something left beside them";
      EXPECT_EQ(lab.read(kRefMatFile), before.at(kRefMatFile));
      test::FaultyFileSystem sound;
      EXPECT_EQ(test::run_in(lab, target::run, input, sound).status, 0);
      EXPECT_EQ(lab.read(kCiblesFile), written);
    }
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
      {"tulvet", target::run, target_lab, "g\nf\n0.02\ny\n"},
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
    const test::RunResult second = test::run_in(lab, c.program, c.input, file_system);
    EXPECT_EQ(second.status, 12);
    EXPECT_TRUE(one_diagnostic(second.error, kFolderInUse));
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
