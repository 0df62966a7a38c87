#include "common/file_replacement.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/runtime.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/lab.h"

namespace qc {
namespace {

using test::FaultyFileSystem;
using test::TempLab;

const std::string kOld = "old 1\r\nold 2\r\nold 3\r\n";
const std::string kNew = "old 1\r\n new 1\r\n new 2\r\n";

struct Outcome {
  int status;
  std::string error;
};

// Reads the first record of a history of three, then writes two records
// after it: a new version takes over the record read, then the two written.
Outcome rewrite(const TempLab& lab, FaultyFileSystem& fs) {
  lab.write("Ref_mat.txt", kOld);
  MemoryConsole console;
  Runtime runtime(console, test::fixed_clock(test::kTestReading), lab.path(),
                  fs);
  const int status = run_program(runtime, [](Runtime& rt) {
    rt.open_file(10, "Ref_mat.txt");
    std::string text;
    rt.read_fields(10, Layout("(A5)"), {&text});
    rt.free_form_write(10, "new 1");
    rt.free_form_write(10, "new 2");
    rt.close_file(10);
  });
  return {status, console.error()};
}

// Each call of a rewrite fails in turn. Up to the rename, the run ends with
// the one diagnostic of the call that failed, the old version whole and
// nothing left beside it; after the rename the new version stands, and only
// the close of the file itself is still reported.
TEST(FileReplacement, EachFailingCallLeavesOneVersionWhole) {
  const struct {
    const char* function;
    bool new_version;  // the call concerns the new version
    std::optional<const char*> reported;  // as the diagnostic names it
    bool replaced;  // the file holds the new version afterwards
  } calls[] = {
      {"open", false, "open", false},
      {"fstat", false, "fstat", false},
      {"pread", false, "read", false},
      // The new version begun.
      {"fstat", false, "fstat", false},
      {"realpath", false, "realpath", false},
      {"mkostemp", true, "open", false},
      // Refused to a user who does not own the file: not a failure.
      {"fchown", true, std::nullopt, true},
      {"fchmod", true, "fchmod", false},
      // The record read, taken over; then the records written.
      {"pread", false, "read", false},
      {"pwrite", true, "write", false},
      {"pwrite", true, "write", false},
      // The close: the cut, the sync, the rename.
      {"fstat", true, "fstat", false},
      {"fsync", true, "fsync", false},
      {"rename", true, "rename", false},
      // The old version, no longer the file's.
      {"close", false, std::nullopt, true},
      {"close", true, "close", true},
  };
  {
    TempLab lab;
    FaultyFileSystem fs;
    const Outcome clean = rewrite(lab, fs);
    ASSERT_EQ(clean.status, 0) << clean.error;
    EXPECT_EQ(lab.read("Ref_mat.txt"), kNew);
    ASSERT_EQ(fs.calls().size(), std::size(calls));
    for (std::size_t i = 0; i < fs.calls().size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(fs.calls()[i].function, calls[i].function);
      EXPECT_EQ(fs.calls()[i].file != "Ref_mat.txt", calls[i].new_version);
    }
  }
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(std::to_string(i) + ": " + calls[i].function);
    TempLab lab;
    FaultyFileSystem fs;
    fs.fail_call(i, EIO);
    const Outcome run = rewrite(lab, fs);
    if (calls[i].reported) {
      EXPECT_EQ(run.status, 12);
      const std::string first = "An I/O error was detected (system call=" +
                                std::string(*calls[i].reported) +
                                ", errno=5, unit=10).\r\n";
      EXPECT_EQ(run.error.substr(0, first.size()), first);
      const auto location = run.error.find("\r\n", first.size());
      EXPECT_EQ(location, run.error.size() - 2) << "one location line";
    } else {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.error, "");
    }
    EXPECT_EQ(lab.read("Ref_mat.txt"), calls[i].replaced ? kNew : kOld);
    EXPECT_EQ(lab.files(), std::vector<std::string>{"Ref_mat.txt"});
  }
}

}  // namespace
}  // namespace qc
