// The real pendra killed at each system call of a run that trims the
// history, then run again the next day; and runs of pendra started at the
// same time. No record is lost or doubled, none is filed by a run that says
// it failed, and the archive holds whole batches only.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/lab_files.h"
#include "tests/faults/fault_lab.h"
#include "tests/support/lab.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"

namespace qc::faults {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";

test::ProcessOptions pendra_options(const test::TempLab& lab,
                                    const std::string& typed) {
  return options_for(lab, typed + "\n", Clock::fixed);
}

// The system calls of a run, in order: as strace names them, and their
// whole lines.
std::vector<std::pair<std::string, std::string>> system_calls(
    const std::filesystem::path& trace) {
  std::vector<std::pair<std::string, std::string>> calls;
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("+++") || line.starts_with("---")) continue;
    const std::size_t open = line.find('(');
    if (open == std::string::npos || open == 0) continue;
    calls.emplace_back(line.substr(0, open), line);
  }
  return calls;
}

// The index of the first call whose line starts with `start` and holds
// `text`, or calls.size().
std::size_t first_call(const std::vector<std::pair<std::string, std::string>>& calls,
                       std::string_view start, std::string_view text) {
  for (std::size_t k = 0; k < calls.size(); ++k) {
    if (calls[k].second.starts_with(start) &&
        calls[k].second.find(text) != std::string::npos) {
      return k;
    }
  }
  return calls.size();
}

// The run is killed as it enters its n-th call of one system call, for each
// call of a whole trimming run in turn; the next day's run then finishes
// the trim. Every record is then in "Ref_mat.txt" or "Arch.txt" once, the
// day's result of the killed run at most once, the next day's once.
TEST(KilledRun, EveryKillPointOfATrimLeavesEveryRecordOnce) {
  if (!std::filesystem::exists(kStrace)) GTEST_SKIP() << "no " << kStrace;
  std::vector<std::pair<std::string, std::string>> calls;
  {
    test::TempLab lab;
    full_history_lab(lab);
    test::ProcessOptions options = pendra_options(lab, "0.811");
    const std::filesystem::path trace = lab.path() / ".." /
                                        (lab.path().filename().string() + ".trace");
    options.args = {"-qq", "-y", "-o", trace.string(), "--", QC_PENDRA_BINARY};
    const test::ProcessResult run = test::run_process(kStrace, options);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    calls = system_calls(trace);
    std::filesystem::remove(trace);
  }
  ASSERT_GT(calls.size(), 40u);
  // The archive batch is on the disk before the new history takes the old
  // one's place.
  const std::size_t batch = first_call(calls, "pwrite64(", "Arch.txt>");
  const std::size_t synced = first_call(calls, "fsync(", "Arch.txt>");
  const std::size_t renamed = first_call(calls, "rename(", "Ref_mat.txt\"");
  EXPECT_LT(batch, synced);
  EXPECT_LT(synced, renamed);
  EXPECT_LT(renamed, calls.size());
  std::map<std::string, int> seen;
  int killed = 0;
  for (const auto& [call, line] : calls) {
    const int nth = ++seen[call];
    if (call == "exit_group") continue;  // the run has ended
    SCOPED_TRACE(call + " #" + std::to_string(nth));
    test::TempLab lab;
    full_history_lab(lab);
    const Files before = regular_files(lab);
    test::ProcessOptions options = pendra_options(lab, "0.811");
    options.args = {"-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                    "inject=" + call + ":signal=KILL:when=" + std::to_string(nth),
                    "--", QC_PENDRA_BINARY};
    const test::ProcessResult run = test::run_process(kStrace, options);
    if (run.exit_status != 0) ++killed;
    const test::ProcessResult next =
        test::run_process(QC_PENDRA_BINARY, pendra_options(lab, "0.812"));
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_TRUE(every_record_once(lab, before,
                                  {result_field("0.811"), result_field("0.812")},
                                  {result_field("0.812")}));
  }
  RecordProperty("kill_points", static_cast<int>(calls.size()));
  RecordProperty("killed", killed);
  EXPECT_GT(killed, 40);
}

// Two runs at once, many times over, with a history that is trimmed and one
// that is not: each run either files its result and says so, or ends with
// the diagnostic of a lab folder in use and files nothing.
TEST(RunsAtOnce, EachFilesItsResultOrEndsTouchingNothing) {
  int refused = 0;
  int pairs = 0;
  for (const int count : {50, 100}) {
    for (int pair = 0; pair < 60; ++pair, ++pairs) {
      SCOPED_TRACE(std::to_string(count) + " records, pair " + std::to_string(pair));
      test::TempLab lab;
      if (count == 100) {
        full_history_lab(lab);
      } else {
        history_lab(lab, count);
      }
      const Files before = regular_files(lab);
      const std::string typed[2] = {"0.811", "0.812"};
      test::ProcessResult runs[2];
      std::thread other([&] {
        runs[1] = test::run_process(QC_PENDRA_BINARY, pendra_options(lab, typed[1]));
      });
      runs[0] = test::run_process(QC_PENDRA_BINARY, pendra_options(lab, typed[0]));
      other.join();
      std::vector<std::string> filed;
      for (int k = 0; k < 2; ++k) {
        if (runs[k].exit_status == 0) {
          filed.push_back(result_field(typed[k]));
        } else {
          ++refused;
          EXPECT_EQ(runs[k].exit_status, 12);
          EXPECT_TRUE(one_diagnostic(runs[k].err, kFolderInUse));
        }
      }
      EXPECT_FALSE(filed.empty()) << "both runs ended";
      // A run that failed filed nothing: only the filed results may be there.
      EXPECT_TRUE(every_record_once(lab, before, filed, filed));
    }
  }
  RecordProperty("pairs", pairs);
  RecordProperty("second_run_refused", refused);
}

// While another run holds the lab folder, a pendra and a tulvet started
// meanwhile end at once with the diagnostic of a folder in use, touching
// nothing.
void expect_kept_out(const test::TempLab& lab) {
  const Files held = regular_files(lab);
  for (const char* binary : {QC_PENDRA_BINARY, QC_TULVET_BINARY}) {
    SCOPED_TRACE(binary);
    const test::ProcessResult second =
        test::run_process(binary, options_for(lab, "0.812\n"));
    EXPECT_EQ(second.exit_status, 12);
    EXPECT_TRUE(one_diagnostic(second.err, kFolderInUse));
    EXPECT_EQ(regular_files(lab), held);
  }
}

// A trimming pendra held at its first write (strace delays it): a second
// pendra and a tulvet started while it is held end at once, touching
// nothing; the held run then completes its trim and files its result.
TEST(RunsAtOnce, ARunHeldAtItsWriteKeepsOthersOut) {
  if (!std::filesystem::exists(kStrace)) GTEST_SKIP() << "no " << kStrace;
  test::TempLab lab;
  full_history_lab(lab);
  const Files before = regular_files(lab);
  const std::filesystem::path trace =
      lab.path() / ".." / (lab.path().filename().string() + ".held");
  // On the system clock: strace's delay would never end under a frozen one.
  test::ProcessOptions options = options_for(lab, "0.811\n");
  options.args = {"-qq", "-y", "-o", trace.string(), "-e", "trace=pwrite64",
                  "-e", "inject=pwrite64:delay_enter=3000000:when=1", "--",
                  QC_PENDRA_BINARY};
  test::ProcessResult held;
  std::thread first([&] { held = test::run_process(kStrace, options); });
  // strace writes the call as it enters it, before the delay.
  bool entered = false;
  for (int k = 0; k < 200 && !entered; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    entered = text.str().find("pwrite64(") != std::string::npos;
  }
  if (entered) {
    expect_kept_out(lab);
  }
  first.join();
  std::filesystem::remove(trace);
  ASSERT_TRUE(entered) << "the held run never reached its write";
  EXPECT_EQ(held.exit_status, 0) << held.err;
  EXPECT_TRUE(every_record_once(lab, before, {result_field("0.811")},
                                {result_field("0.811")}));
}

// pendra holds the lab folder while the operator types the day's result; a
// second pendra, and a tulvet, started meanwhile end at once, touching
// nothing; the first then files its result. Once it is filed the folder is
// free: while the first window still waits at its pause, a colleague's
// pendra files its own result.
TEST(RunsAtOnce, ARunWaitingForItsOperatorKeepsOthersOutUntilItHasFiled) {
  test::TempLab lab;
  full_history_lab(lab);
  const Files before = regular_files(lab);
  test::PtyRun first(QC_PENDRA_BINARY, {.folder = lab.path()});
  ASSERT_TRUE(first.wait_for("?  "));
  expect_kept_out(lab);
  first.send("0.811\n");
  ASSERT_TRUE(first.wait_for("Press Enter"));
  const test::ProcessResult colleague =
      test::run_process(QC_PENDRA_BINARY, options_for(lab, "0.812\n"));
  EXPECT_EQ(colleague.exit_status, 0) << colleague.err;
  first.send("\n");
  EXPECT_EQ(first.wait_exit(), 0);
  EXPECT_TRUE(every_record_once(lab, before,
                                {result_field("0.811"), result_field("0.812")},
                                {result_field("0.811"), result_field("0.812")}));
}

}  // namespace
}  // namespace qc::faults
