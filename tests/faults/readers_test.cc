// Readers never disturb writers. A run that only reads a lab file opens it
// for reading only: it removes, cuts and writes nothing there, so the new
// version a writer is busy with stays where it is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/lab_files.h"
#include "series/morsk.h"
#include "tests/faults/fault_lab.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/in_process.h"

namespace qc::faults {
namespace {

#ifdef QC_MORSK_BINARY
// Two series evaluations at once each read "Val_jour.txt": neither may
// sweep what it takes for a leftover of the other. Only the report is
// written, and the folder synced for its new entry.
TEST(Readers, MorskWritesItsReportAndNothingElse) {
  test::TempLab lab;
  lab.write(kSeriesFile, test::small_series());
  const std::string busy = "Val_jour.txt.new.AbCdEf";
  lab.write(busy, "being written");
  test::FaultyFileSystem file_system;
  const test::RunResult run = test::run_in(lab, series::run, "", file_system);
  EXPECT_EQ(run.status, 0) << run.error;
  EXPECT_TRUE(lab.exists(busy));
  // Save the report, and the folder whose entry for it is synced.
  EXPECT_TRUE(test::only_reads(file_system,
                               {kReportName, lab.path().filename().string()}));
}
#endif

// The lab's files are written only by a run that holds the lab folder: a
// writing without it is a fault of the program, found before any file is
// touched.
TEST(Writers, WriteOnlyWhileHoldingTheLabFolder) {
  test::TempLab lab;
  MemoryConsole console;
  Runtime rt(console, test::fixed_clock(test::kTestReading), lab.path());
  const HistoryRecord record{0.8, "20010303", 0.8, 0.02};
  EXPECT_THROW(HistoryFile(rt).append(record), std::logic_error);
  EXPECT_THROW(RefusedFile(rt).append(record), std::logic_error);
  EXPECT_THROW(TargetFile(rt).write(0.8, 0.02, "20010303  "), std::logic_error);
  EXPECT_TRUE(lab.files().empty());
  rt.lock_folder();
  HistoryFile(rt).append(record);
  EXPECT_EQ(lab.read(kRefMatFile),
            "  0.8000     20010303       0.8000  0.0200\r\n");
}

}  // namespace
}  // namespace qc::faults
