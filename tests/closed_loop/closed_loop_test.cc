// The inter-series control as a closed loop on the real binaries: tulvet
// fixes a target, pendra files the day's results against it, tulvet computes
// a new target and standard deviation from those results, and pendra judges
// the next result against them. And the first steps in a new lab folder,
// typed as the README shows them.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/lab_files.h"
#include "tests/support/lab.h"
#include "tests/support/lab_records.h"
#include "tests/support/pendra_screens.h"
#include "tests/support/process.h"
#include "tests/support/readme.h"
#include "tests/support/text.h"

namespace {

using qc::test::at_test_time;
using qc::test::lines_of;
using qc::test::run_process;

TEST(ClosedLoop, TargetSetFromTheResultsItJudged) {
  qc::test::TempLab lab;

  // A target fixed by convention.
  auto tulvet = run_process(QC_TULVET_BINARY,
                            at_test_time(lab.path(), "f\n0.8\nf\n0.02\ny\n"));
  ASSERT_EQ(tulvet.exit_status, 0) << tulvet.err;
  ASSERT_EQ(lab.read("Cibles.txt"), "   0.80000   0.02000   20010303  \r\n");

  // Ten results: mean 0.8; squared deviations 2 * 4e-4 + 4 * 2.5e-5 = 9e-4,
  // so the standard deviation is sqrt(9e-4 / 9) = 0.01.
  const std::vector<std::string_view> results = {
      "0.82", "0.78", "0.805", "0.795", "0.805",
      "0.795", "0.80", "0.80", "0.80", "0.80"};
  for (std::string_view result : results) {
    auto pendra = run_process(
        QC_PENDRA_BINARY, at_test_time(lab.path(), std::string(result) + "\n"));
    ASSERT_EQ(pendra.exit_status, 0) << result << pendra.err;
  }
  const std::vector<std::string> history = lines_of(lab.read("Ref_mat.txt"));
  ASSERT_EQ(history.size(), 10u);
  EXPECT_EQ(history[0], "  0.8200     20010303       0.8200  0.0200");
  EXPECT_EQ(history[3], "  0.7950     20010303       0.7950  0.0200");

  // The new target and standard deviation from the ten newest results.
  tulvet = run_process(QC_TULVET_BINARY,
                       at_test_time(lab.path(), "c\n10\nc\n10\ny\n"));
  ASSERT_EQ(tulvet.exit_status, 0) << tulvet.err;
  // The confirmation screen (code page 850) shows both to 4 decimals.
  EXPECT_NE(tulvet.out.find("Valeur-cible du mat\x82riel de r\x82"
                            "f\x82rence  :          0.8000"),
            std::string::npos);
  EXPECT_NE(tulvet.out.find("Ecart-type du mat\x82riel de r\x82"
                            "f\x82rence    :          0.0100"),
            std::string::npos);
  ASSERT_EQ(lab.read("Cibles.txt"), "   0.80000   0.01000   20010303  \r\n");

  // pendra judges the next result against them: its limits lie at one, two
  // and three standard deviations of 0.01 around 0.8, and the result is
  // filed with that target and standard deviation.
  auto pendra =
      run_process(QC_PENDRA_BINARY, at_test_time(lab.path(), "0.801\n"));
  ASSERT_EQ(pendra.exit_status, 0) << pendra.err;
  EXPECT_NE(pendra.out.find("     0.770     0.780     0.790        0.800"
                            "        0.810     0.820     0.830"),
            std::string::npos);
  const std::vector<std::string> after = lines_of(lab.read("Ref_mat.txt"));
  ASSERT_EQ(after.size(), 11u);
  EXPECT_EQ(after[10], "  0.8010     20010303       0.8000  0.0100");
}

// What tulvet writes, pendra files: a value typed near the bounds of the
// history record is either refused by tulvet, "Cibles.txt" unchanged, or
// read and filed by pendra.
TEST(ClosedLoop, EveryTargetFileTulvetWritesIsOnePendraFiles) {
  const std::string kept = qc::test::kFixedTarget;
  const struct {
    const char* target;
    const char* sd;
    bool written;
  } cases[] = {
      {"999.99994", "0.02", true},   {"999.99996", "0.02", false},
      {"1000", "0.02", false},       {"-999.99999", "0.02", true},
      {"0.8", "-99.99994", true},    {"0.8", "-99.99996", false},
      {"0.8", "999.99996", false},   {"0.8", "1000", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.sd);
    qc::test::TempLab lab;
    refcontrol::test::prepare_whole_run(lab);
    const std::string history = lab.read(qc::kRefMatFile);
    const auto tulvet =
        run_process(QC_TULVET_BINARY,
                    at_test_time(lab.path(), std::string("f\n") + c.target +
                                                 "\nf\n" + c.sd + "\ny\n"));
    if (!c.written) {
      EXPECT_EQ(tulvet.exit_status, 8);
      EXPECT_EQ(lab.read("Cibles.txt"), kept);
      continue;
    }
    ASSERT_EQ(tulvet.exit_status, 0) << tulvet.err;
    const auto pendra =
        run_process(QC_PENDRA_BINARY, at_test_time(lab.path(), "0.8\n"));
    EXPECT_EQ(pendra.exit_status, 0) << pendra.err;
    const std::string ref_mat = lab.read("Ref_mat.txt");
    const std::string filed = ref_mat.size() > history.size()
                                  ? ref_mat.substr(history.size())
                                  : lab.read("Refus\xE9s.txt");
    EXPECT_EQ(filed.size(), 44u) << filed;
    EXPECT_EQ(filed.find('*'), std::string::npos) << filed;
  }
}

TEST(ClosedLoop, NewLabFolderStartedAsTheReadmeSays) {
  const std::string typed =
      qc::test::readme_block(QC_README_FILE, "Starting a new lab folder");
  ASSERT_FALSE(typed.empty()) << "no typed lines in the README's section";

  qc::test::TempLab lab;
  auto tulvet = run_process(QC_TULVET_BINARY, at_test_time(lab.path(), typed));
  ASSERT_EQ(tulvet.exit_status, 0) << typed << tulvet.err;
  ASSERT_EQ(lab.read("Cibles.txt"), "   0.80000   0.02000   20010303  \r\n");

  // The first result: no rule applied, filed with itself as its target.
  auto pendra =
      run_process(QC_PENDRA_BINARY, at_test_time(lab.path(), "0.803\n"));
  ASSERT_EQ(pendra.exit_status, 0) << pendra.err;
  EXPECT_NE(pendra.out.find("Aucun test n'est effectu\x82 car le nombre de"),
            std::string::npos);
  EXPECT_EQ(lab.read("Ref_mat.txt"),
            "  0.8030     20010303       0.8030  0.0200\r\n");
  EXPECT_FALSE(lab.exists("Refus\xE9s.txt"));
}

}  // namespace
