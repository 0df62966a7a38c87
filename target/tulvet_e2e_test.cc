// The real tulvet binary, run in a temporary lab folder with its clock
// frozen, its input and output redirected.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/diagnostics.h"
#include "tests/support/lab.h"
#include "tests/support/process.h"
#include "tests/support/tulvet_screens.h"

namespace target {
namespace {

using test::kOldCibles;

qc::test::ProcessResult run_tulvet(const qc::test::TempLab& lab,
                                   std::string input) {
  return qc::test::run_process(
      QC_TULVET_BINARY, qc::test::at_test_time(lab.path(), std::move(input)));
}

TEST(TulvetBinary, SlidingTargetIsWrittenWithTheRunDate) {
  qc::test::TempLab lab;
  lab.write("Cibles.txt", std::string(kOldCibles) + std::string(kOldCibles));
  const auto result = run_tulvet(lab, "g\nf\n0.02\ny\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(lab.read("Cibles.txt"), "  -1.00000   0.02000   20010303  \r\n");
  EXPECT_EQ(result.out,
            test::kTargetMenu + test::kClear + test::kSdMenu + test::kClear +
                test::kFixedSd + test::kClear +
                test::confirmation(" -1.0000", "  0.0200", true) +
                std::string(test::kEnd));
  // The history is created when missing, and stays empty.
  EXPECT_EQ(lab.read("Ref_mat.txt"), "");
}

TEST(TulvetBinary, ComputedValuesFromTheHistory) {
  qc::test::TempLab lab;
  lab.write("Ref_mat.txt",
            "  0.8000     20010301    0.8000  0.0200\r\n"
            "  0.7900     20010302    0.8000  0.0200\r\n"
            "  0.8200     20010303    0.8000  0.0200\r\n");
  const auto result = run_tulvet(lab, "c\n3\nc\n2\ny\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out,
            test::kTargetMenu + test::kClear + test::computed_target("  3") +
                test::kClear + test::kSdMenu + test::kClear +
                test::computed_sd("  3") + test::kClear +
                test::confirmation("  0.8033", "  0.0212", false) +
                std::string(test::kEnd));
  EXPECT_EQ(lab.read("Cibles.txt"), "   0.80333   0.02121   20010303  \r\n");
}

// At the prompts for one number (the fixed target, the fixed standard
// deviation, the count of results) a decimal comma ends the run with the
// invalid-character diagnostic at the comma, "Cibles.txt" and the history
// as they were, byte for byte. Other separators after the number, and the
// null answers, keep their meaning.
TEST(TulvetBinary, ADecimalCommaIsRefusedAtEveryNumberPrompt) {
  constexpr const char* kHistory =
      "  0.8000     20010301    0.8000  0.0200\r\n"
      "  0.7900     20010302    0.8000  0.0200\r\n"
      "  0.8200     20010303    0.8000  0.0200\r\n";
  const char* const refused[] = {
      "f\n0,800\n",           "f\n  0,8 g/kg\n",   "f\n0.800\nf\n0,02\n",
      "c\n3,0\n",             "f\n0.8\nc\n2,5\n",
  };
  for (const char* typed : refused) {
    qc::test::TempLab lab;
    lab.write("Cibles.txt", kOldCibles);
    lab.write("Ref_mat.txt", kHistory);
    const qc::test::Files before = qc::test::regular_files(lab);
    const auto result = run_tulvet(lab, typed);
    EXPECT_EQ(result.exit_status, 4) << typed;
    EXPECT_TRUE(qc::test::one_diagnostic(result.err,
                                         qc::test::invalid_character(',')))
        << typed;
    EXPECT_EQ(qc::test::regular_files(lab), before) << typed;
  }

  const struct {
    const char* typed;
    const char* cibles;
  } accepted[] = {
      {"f\n0.800,\nf\n0.02  (g/kg)\ny\n",
       "   0.80000   0.02000   20010303  \r\n"},
      {"f\n0.800, 5\nf\n0.02 ,5\ny\n",
       "   0.80000   0.02000   20010303  \r\n"},
      {"c\n3,\nc\n2, 5\ny\n", "   0.80333   0.02121   20010303  \r\n"},
      // A null count keeps the count typed before: the standard deviation
      // of the same three results.
      {"c\n3\nc\n/\ny\n", "   0.80333   0.01528   20010303  \r\n"},
  };
  for (const auto& c : accepted) {
    qc::test::TempLab lab;
    lab.write("Cibles.txt", kOldCibles);
    lab.write("Ref_mat.txt", kHistory);
    const auto result = run_tulvet(lab, c.typed);
    EXPECT_EQ(result.exit_status, 0) << c.typed << result.err;
    EXPECT_EQ(lab.read("Cibles.txt"), c.cibles) << c.typed;
    EXPECT_EQ(lab.read("Ref_mat.txt"), kHistory) << c.typed;
  }
}

}  // namespace
}  // namespace target
