#include "common/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/record_file.h"
#include "common/runtime.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/in_process.h"
#include "tests/support/lab.h"

namespace qc {
namespace {

using test::FaultyFileSystem;
using test::RunResult;
using test::TempLab;

const std::string kOld = "old 1\r\nold 2\r\nold 3\r\n";
const std::string kNew = "old 1\r\n new 1\r\n new 2\r\n";

// Reads the first record of a history of three, then writes two records
// after it: a new version takes over the record read, then the two written.
RunResult rewrite(const TempLab& lab, FaultyFileSystem& fs) {
  lab.write("Ref_mat.txt", kOld);
  return test::run_in(
      lab,
      [](Runtime& rt) {
        rt.open_file(10, "Ref_mat.txt");
        std::string text;
        rt.read_fields(10, Layout("(A5)"), {&text});
        rt.free_form_write(10, "new 1");
        rt.free_form_write(10, "new 2");
        rt.close_file(10);
      },
      {}, fs);
}

// Each call of a rewrite fails in turn. Up to the rename, the run ends with
// the one diagnostic of the call that failed, the old version whole and
// nothing left beside it; after the rename the new version stands, and a
// failure to make it last (the folder's sync) is reported with a line that
// says so. Once the new version is synced in place, its descriptor's close
// loses nothing and fails nothing.
TEST(FileReplacement, EachFailingCallLeavesOneVersionWhole) {
  enum Concerns { file, new_version, folder };
  const struct {
    const char* function;
    Concerns concerns;
    std::optional<const char*> reported;  // as the diagnostic names it
    bool replaced;  // the file holds the new version afterwards
    bool may_remain = false;  // the diagnostic says the new one may stand
  } calls[] = {
      {"open", file, "open", false},
      {"fstat", file, "fstat", false},
      // The look for new versions a killed run left: never a failure.
      {"realpath", file, std::nullopt, true},
      {"list_folder", folder, std::nullopt, true},
      {"pread", file, "read", false},
      // The new version begun.
      {"fstat", file, "fstat", false},
      {"realpath", file, "realpath", false},
      {"mkostemp", new_version, "open", false},
      // Refused to a user who does not own the file: not a failure.
      {"fchown", new_version, std::nullopt, true},
      {"fchmod", new_version, "fchmod", false},
      // The record read, taken over; then the records written.
      {"pread", file, "read", false},
      {"pwrite", new_version, "write", false},
      {"pwrite", new_version, "write", false},
      // The close: the cut, the sync, the rename.
      {"fstat", new_version, "fstat", false},
      {"fsync", new_version, "fsync", false},
      {"rename", new_version, "rename", false},
      // The old version, no longer the file's.
      {"close", file, std::nullopt, true},
      // The rename made lasting.
      {"open", folder, "open", true, true},
      {"fsync", folder, "fsync", true, true},
      {"close", folder, std::nullopt, true},
      {"close", new_version, std::nullopt, true},
  };
  {
    TempLab lab;
    FaultyFileSystem fs;
    const RunResult clean = rewrite(lab, fs);
    ASSERT_EQ(clean.status, 0) << clean.error;
    EXPECT_EQ(lab.read("Ref_mat.txt"), kNew);
    ASSERT_EQ(fs.calls().size(), std::size(calls));
    for (std::size_t i = 0; i < fs.calls().size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(fs.calls()[i].function, calls[i].function);
      const std::string& name = fs.calls()[i].file;
      EXPECT_EQ(name == "Ref_mat.txt"              ? file
                : name.starts_with("Ref_mat.txt.") ? new_version
                                                   : folder,
                calls[i].concerns);
    }
  }
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(std::to_string(i) + ": " + calls[i].function);
    TempLab lab;
    FaultyFileSystem fs;
    fs.fail_call(i, EIO);
    const RunResult run = rewrite(lab, fs);
    if (calls[i].reported) {
      EXPECT_EQ(run.status, 12);
      const std::string first = "An I/O error was detected (system call=" +
                                std::string(*calls[i].reported) +
                                ", errno=5, unit=10).\r\n";
      EXPECT_EQ(run.error.substr(0, first.size()), first);
      std::size_t rest = first.size();
      if (calls[i].may_remain) {
        const std::string warning =
            "The record of this run may stand in the file all the same "
            "(unit=10): look at the file before running again.\r\n";
        EXPECT_EQ(run.error.substr(rest, warning.size()), warning);
        rest += warning.size();
      }
      const auto location = run.error.find("\r\n", rest);
      EXPECT_EQ(location, run.error.size() - 2) << "one location line";
    } else {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.error, "");
    }
    EXPECT_EQ(lab.read("Ref_mat.txt"), calls[i].replaced ? kNew : kOld);
    EXPECT_EQ(lab.files(), std::vector<std::string>{"Ref_mat.txt"});
  }
}

// A run killed while it rewrote a file left the new version beside it: the
// next opening removes it, and only such names; a link or a folder of such
// a name, and a copy a person named, are left alone.
TEST(FileReplacement, NewVersionsLeftByAKilledRunAreRemoved) {
  TempLab lab;
  lab.write("Ref_mat.txt", kOld);
  lab.write("Ref_mat.txt.new.a8Kz2Q", "half");
  lab.write("Ref_mat.txt.Xq3zLp", "half, named as earlier versions did");
  const std::vector<std::string> kept = {
      "Cibles.txt.new.a8Kz2Q", "Ref_mat.txt.backup", "Ref_mat.txt.Backup",
      "Ref_mat.txt.old123", "Ref_mat.txt.new.x",   "Ref_mat.txt.new.a8Kz2Q1"};
  for (const std::string& name : kept) lab.write(name, "kept");
  std::filesystem::create_symlink("Ref_mat.txt", lab.file("Ref_mat.txt.new.LinK01"));
  std::filesystem::create_directory(lab.file("Ref_mat.txt.new.F0lder"));

  RecordFile file(lab.file("Ref_mat.txt"), FilePosition::append,
                  RecordStyle::plain);
  file.close();

  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {"Ref_mat.txt", "Ref_mat.txt.new.F0lder",
                                   "Ref_mat.txt.new.LinK01"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lab.files(), expected);
  EXPECT_EQ(lab.read("Ref_mat.txt"), kOld);
}

// In a lab shared by a group, a member who does not own the file rewrites
// it: the owner cannot be kept, the group is. When neither can, the rewrite
// is refused with the cause, rather than leave a file the others cannot
// write.
TEST(FileReplacement, KeepsTheGroupOrNamesWhyItCannot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  const struct {
    const char* name;
    int refusals;  // of the calls that give the owner, then the group
    int status;
  } cases[] = {
      {"owner refused, group given", 1, 0},
      {"neither given", 2, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempLab lab;
    FaultyFileSystem fs;
    for (int i = 1; i <= c.refusals; ++i) fs.fail("fchown", EPERM, i);
    lab.write("Ref_mat.txt", kOld);
    ASSERT_EQ(::chown(lab.file("Ref_mat.txt").c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(lab.file("Ref_mat.txt").c_str(), 0664), 0);
    const RunResult run = test::run_in(
        lab,
        [](Runtime& rt) {
          rt.open_file(10, "Ref_mat.txt");
          rt.free_form_write(10, "new");
          rt.close_file(10);
        },
        {}, fs);
    EXPECT_EQ(run.status, c.status);
    struct stat after;
    ASSERT_EQ(::stat(lab.file("Ref_mat.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_gid, 8765u);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    if (c.status == 0) {
      EXPECT_EQ(lab.read("Ref_mat.txt"), " new\r\n");
    } else {
      EXPECT_EQ(run.error.substr(0, run.error.find("\r\n")),
                "An I/O error was detected (system call=fchown, errno=1, "
                "unit=10).");
      EXPECT_EQ(lab.read("Ref_mat.txt"), kOld);
    }
    EXPECT_EQ(lab.files(), std::vector<std::string>{"Ref_mat.txt"});
  }
}

}  // namespace
}  // namespace qc
