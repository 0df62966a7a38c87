// The real morsk binary in a lab folder of its own, at a fixed time.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/lab.h"
#include "tests/support/morsk_run.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"

namespace series::test {
namespace {

using namespace std::chrono_literals;

// A lab folder holding the small series, and a run in it at the fixed time.
struct Lab {
  Lab() { folder.write("Val_jour.txt", kSmallSeries); }
  qc::test::ProcessOptions process() const {
    return qc::test::at_test_time(folder.path());
  }
  qc::test::TempLab folder;
};

TEST(MorskProcess, RedirectedRunWritesTheDatedReportAndDoesNotWait) {
  const Lab lab;
  const qc::test::ProcessResult run =
      qc::test::run_process(QC_MORSK_BINARY, lab.process());
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(lab.folder.files(),
            (std::vector<std::string>{kReportName, "Val_jour.txt"}));
  EXPECT_EQ(lab.folder.read(kReportName), testdata("small_series.doc"));
  EXPECT_EQ(run.out, kClosingText);
  EXPECT_EQ(run.err, kPause);
}

TEST(MorskProcess, AReportThatCannotBeWrittenEndsTheRun) {
  const Lab lab;
  qc::test::ProcessOptions options = lab.process();
  options.file_size_limit = 2048;  // the disk is full after two kilobytes
  const qc::test::ProcessResult run =
      qc::test::run_process(QC_MORSK_BINARY, options);
  EXPECT_EQ(run.exit_status, 12);
  EXPECT_EQ(run.err.rfind("An I/O error was detected (system call=write, "
                          "errno=27, unit=8).\r\n",
                          0),
            0u)
      << run.err;
  EXPECT_EQ(run.out, "");
  // What reached the disk is the start of the report, unchanged.
  const std::string report = lab.folder.read(kReportName);
  EXPECT_GT(report.size(), 0u);
  EXPECT_EQ(report, testdata("small_series.doc").substr(0, report.size()));
}

TEST(MorskProcess, OnATerminalThePauseWaitsForEnter) {
  const Lab lab;
  qc::test::PtyOptions options;
  options.folder = lab.folder.path();
  options.faketime = qc::test::kTestFaketime;

  {
    qc::test::PtyRun terminal(QC_MORSK_BINARY, options);
    ASSERT_TRUE(terminal.wait_for("Press Enter to Continue.\r\n"));
    // The report is complete and closed before the pause.
    EXPECT_EQ(lab.folder.read(kReportName), testdata("small_series.doc"));
    // Without Enter the program is still there when the wait runs out.
    EXPECT_EQ(terminal.wait_exit(500ms), -1);
  }
  // The clock is frozen: the second run's report would take the first's
  // name.
  std::filesystem::remove(lab.folder.file(kReportName));
  {
    qc::test::PtyRun terminal(QC_MORSK_BINARY, options);
    ASSERT_TRUE(terminal.wait_for("Press Enter to Continue.\r\n"));
    terminal.send("\n");
    EXPECT_EQ(terminal.wait_exit(), 0);
    // On a console the open line is ended before the prompt.
    EXPECT_EQ(terminal.output(), kClosingText + kPause);
  }
}

}  // namespace
}  // namespace series::test
