#include "target/tulvet.h"

#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/diagnostics.h"
#include "tests/support/in_process.h"
#include "tests/support/lab.h"
#include "tests/support/text.h"
#include "tests/support/tulvet_screens.h"

namespace target {
namespace {

using namespace target::test;

class TulvetTest : public ::testing::Test {
 protected:
  int run(std::string keyboard) {
    const qc::test::RunResult result =
        qc::test::run_in(lab_, target::run, std::move(keyboard));
    screen_ = result.screen;
    error_ = result.error;
    return result.status;
  }

  std::string cibles() const { return lab_.read("Cibles.txt"); }

  qc::test::TempLab lab_;
  std::string screen_;
  std::string error_;
};

TEST_F(TulvetTest, SlidingTargetWithFixedSd) {
  EXPECT_EQ(run("gx\nf\n0.02\ny\n"), 0);
  EXPECT_EQ(screen_, kTargetMenu + kClear + kSdMenu + kClear + kFixedSd +
                         kClear + confirmation(" -1.0000", "  0.0200", true) +
                         std::string(kEnd));
  EXPECT_EQ(error_, "");
  EXPECT_EQ(cibles(), "  -1.00000   0.02000   20010303  \r\n");
  // The history is created when missing and stays empty.
  EXPECT_EQ(lab_.read("Ref_mat.txt"), "");
}

TEST_F(TulvetTest, FixedTargetWithComputedSd) {
  lab_.write("Ref_mat.txt",
             "  0.8000     20010301    0.8000  0.0200\r\n"
             "  0.7900     20010302    0.8000  0.0200\r\n"
             "  0.8200     20010303    0.8000  0.0200\r\n");
  EXPECT_EQ(run("f\n0.812345678\n\n2\ny\n"), 0);
  // The two newest values 0.79 and 0.82: 0.03 / sqrt(2) = 0.0212...
  EXPECT_EQ(screen_, kTargetMenu + kClear + kFixedTarget + kClear + kSdMenu +
                         kClear + computed_sd("  3") + kClear +
                         confirmation("  0.8123", "  0.0212", false) +
                         std::string(kEnd));
  EXPECT_EQ(cibles(), "   0.81235   0.02121   20010303  \r\n");
}

TEST_F(TulvetTest, ComputedTargetWithFixedSd) {
  lab_.write("Ref_mat.txt",
             "  0.8000     20010301    0.8000  0.0200\r\n"
             "  0.7900     20010302    0.8000  0.0200\r\n"
             "  0.8200     20010303    0.8000  0.0200\r\n");
  // Several lines in the target file: only the new record stays.
  lab_.write("Cibles.txt", std::string(kOldCibles) + std::string(kOldCibles) +
                               "more\r\n");
  EXPECT_EQ(run("c\n3\nf\n0.02\ny\n"), 0);
  EXPECT_EQ(screen_, kTargetMenu + kClear + computed_target("  3") + kClear +
                         kSdMenu + kClear + kFixedSd + kClear +
                         confirmation("  0.8033", "  0.0200", false) +
                         std::string(kEnd));
  EXPECT_EQ(cibles(), "   0.80333   0.02000   20010303  \r\n");
}

// With too few results for a computation no count is asked: a notice says
// why and the run ends as a history that ran out, the target file left
// alone. Whatever the keyboard still holds is never read.
TEST_F(TulvetTest, TooFewResultsEndTheRunWithANotice) {
  const struct {
    const char* history;
    const char* keyboard;
    std::string screen;
  } cases[] = {
      {"", "c\n1\n0\n", kTargetMenu + kClear + too_few_for_target("  0")},
      {"", "c\n", kTargetMenu + kClear + too_few_for_target("  0")},
      {"", "g\nc\n2\n",
       kTargetMenu + kClear + kSdMenu + kClear + too_few_for_sd("  0")},
      {"  0.8000\r\n", "c\n1\nc\n1\n2\n",
       kTargetMenu + kClear + computed_target("  1") + kClear + kSdMenu +
           kClear + too_few_for_sd("  1")},
      {"  0.8000\r\n", "f\n0.8\n\n",
       kTargetMenu + kClear + kFixedTarget + kClear + kSdMenu + kClear +
           too_few_for_sd("  1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyboard);
    lab_.write("Ref_mat.txt", c.history);
    lab_.write("Cibles.txt", kOldCibles);
    EXPECT_EQ(run(c.keyboard), 12);
    EXPECT_EQ(screen_, c.screen);
    EXPECT_EQ(qc::test::first_line(error_), qc::test::end_of_file(10));
    EXPECT_NE(error_.find(qc::test::kLocationLine), std::string::npos);
    EXPECT_EQ(cibles(), kOldCibles);
    EXPECT_EQ(lab_.read("Ref_mat.txt"), c.history);
  }
}

// Which branch each answer takes, seen in the record written. The history
// gives 0.81 as the mean of its two values; the fixed values are 0.5 and
// 0.02.
TEST_F(TulvetTest, MenuAnswersCompareColumnOneExactly) {
  const struct {
    const char* keyboard;
    const char* record;
  } cases[] = {
      {"gx\nf\n0.02\ny\n", "  -1.00000   0.02000   20010303  \r\n"},
      {"g\n\n2\ny\n", "  -1.00000   0.01414   20010303  \r\n"},
      {"G\n2\nf\n0.02\ny\n", "   0.81000   0.02000   20010303  \r\n"},
      {" g\n2\nf\n0.02\ny\n", "   0.81000   0.02000   20010303  \r\n"},
      {"\n2\nf\n0.02\ny\n", "   0.81000   0.02000   20010303  \r\n"},
      {"fixed\n0.5\nF\n2\ny\n", "   0.50000   0.01414   20010303  \r\n"},
      {"f\n0.5\n f\n2\ny\n", "   0.50000   0.01414   20010303  \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyboard);
    lab_.write("Ref_mat.txt", "  0.8000\r\n  0.8200\r\n");
    lab_.write("Cibles.txt", kOldCibles);
    EXPECT_EQ(run(c.keyboard), 0);
    EXPECT_EQ(cibles(), c.record);
  }
}

TEST_F(TulvetTest, OnlyALowerCaseYWritesTheTargetFile) {
  const struct {
    const char* answer;
    bool written;
  } cases[] = {
      {"y\n", true},     {"yes\n", true}, {" y\n", true},   {"'y'\n", true},
      {"\n\n  y\n", true}, {"Y\n", false}, {"n\n", false},  {"o\n", false},
      {"/\n", false},    {",\n", false},  {"oui\n", false}, {"abc\n", false},
      {"'0.8'\n", false}, {"1e400\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    lab_.write("Cibles.txt", kOldCibles);
    EXPECT_EQ(run(std::string("f\n0.9\nf\n0.03\n") + c.answer), 0);
    EXPECT_EQ(cibles(), c.written ? "   0.90000   0.03000   20010303  \r\n"
                                  : kOldCibles);
    EXPECT_EQ(error_, "");
  }
}

TEST_F(TulvetTest, FixedValueLeftOutKeepsItsStartingValue) {
  // A lone slash gives no value: the target stays the sliding marker (shown
  // without the note, which belongs to the sliding choice), the standard
  // deviation 0.
  EXPECT_EQ(run("f\n/\nf\n,\ny\n"), 0);
  EXPECT_EQ(cibles(), "  -1.00000   0.00000   20010303  \r\n");
  EXPECT_NE(screen_.find(confirmation(" -1.0000", "  0.0000", false)),
            std::string::npos);
  // A decimal comma is refused, not read as the number before it.
  EXPECT_EQ(run("f\n0.8\nf\n0,02\ny\n"), 4);
  EXPECT_EQ(cibles(), "  -1.00000   0.00000   20010303  \r\n");
  // A negative fixed target is written as typed.
  EXPECT_EQ(run("f\n-0.5\nf\n0.02\ny\n"), 0);
  EXPECT_EQ(cibles(), "  -0.50000   0.02000   20010303  \r\n");
}

TEST_F(TulvetTest, InvalidCountsAreAskedAgain) {
  lab_.write("Ref_mat.txt", "  0.8000\r\n  0.8200\r\n  0.7900\r\n");
  // Target: 0, a negative count, one beyond the three values, and a lone
  // slash (which keeps that 4) are refused; 3 is taken. Standard deviation: 1 is refused, 2 is
  // taken.
  EXPECT_EQ(run("c\n0\n-1\n4\n/\n3\nc\n1\n4\n2\ny\n"), 0);
  const std::string& again_target = kTargetCountPrompt;
  const std::string& again_sd = kSdCountPrompt;
  EXPECT_EQ(screen_,
            kTargetMenu + kClear + computed_target("  3") + again_target +
                again_target + again_target + again_target + kClear + kSdMenu +
                kClear + computed_sd("  3") + again_sd + again_sd + kClear +
                confirmation("  0.8033", "  0.0212", false) +
                std::string(kEnd));
  EXPECT_EQ(cibles(), "   0.80333   0.02121   20010303  \r\n");
}

// The target and the standard deviation share one count: an answer that
// gives no value keeps it, and a kept count is checked like a typed one.
// The history's newest five values give the mean 0.806 and the standard
// deviation 0.02074; the newest three 0.02646.
TEST_F(TulvetTest, CountLeftOutKeepsTheCountBefore) {
  const struct {
    const char* keyboard;
    const char* record;
    int sd_prompts;
  } cases[] = {
      {"c\n5\nc\n/\ny\n", "   0.80600   0.02074   20010303  \r\n", 1},
      {"c\n5\nc\n,\ny\n", "   0.80600   0.02074   20010303  \r\n", 1},
      {"c\n5\nc\n  / 3\ny\n", "   0.80600   0.02074   20010303  \r\n", 1},
      // 1 is no count for the standard deviation, kept or typed.
      {"c\n1\nc\n/\n,\n3\ny\n", "   0.83000   0.02646   20010303  \r\n", 3},
      // Refused at the standard deviation, then kept: refused again.
      {"c\n5\nc\n9\n/\n3\ny\n", "   0.80600   0.02646   20010303  \r\n", 3},
      // No count given before: nothing to keep.
      {"f\n0.8\nc\n/\n3\ny\n", "   0.80000   0.02646   20010303  \r\n", 2},
      {"g\nc\n,\n3\ny\n", "  -1.00000   0.02646   20010303  \r\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyboard);
    lab_.write("Ref_mat.txt",
               "  0.7000\r\n  0.8100\r\n  0.7900\r\n  0.8200\r\n  0.7800\r\n"
               "  0.8300\r\n");
    lab_.write("Cibles.txt", kOldCibles);
    EXPECT_EQ(run(c.keyboard), 0);
    EXPECT_EQ(error_, "");
    EXPECT_EQ(cibles(), c.record);
    const std::size_t sd_screen = screen_.find(computed_sd("  6"));
    ASSERT_NE(sd_screen, std::string::npos);
    int prompts = 0;
    for (std::size_t at = sd_screen;
         (at = screen_.find(kSdCountPrompt, at)) != std::string::npos;
         at += kSdCountPrompt.size()) {
      ++prompts;
    }
    EXPECT_EQ(prompts, c.sd_prompts);
  }
  // The whole run of the first case, screen by screen.
  lab_.write("Cibles.txt", kOldCibles);
  EXPECT_EQ(run("c\n5\nc\n/\ny\n"), 0);
  EXPECT_EQ(screen_, kTargetMenu + kClear + computed_target("  6") + kClear +
                         kSdMenu + kClear + computed_sd("  6") + kClear +
                         confirmation("  0.8060", "  0.0207", false) +
                         std::string(kEnd));
}

TEST_F(TulvetTest, HistoryOfOneHundredAndFiftyRecordsUsesTheFirstHundred) {
  std::string history;
  for (int k = 1; k <= 150; ++k) {
    // Records 1 to 100 hold k / 1000, the later ones 9.
    char line[16];
    std::snprintf(line, sizeof line, "%8.4f\r\n", k <= 100 ? k / 1000.0 : 9.0);
    history += line;
  }
  lab_.write("Ref_mat.txt", history);
  EXPECT_EQ(run("c\n1\nc\n3\ny\n"), 0);
  // Newest used: record 100 (0.1); records 100, 99, 98 for the sd (0.001).
  EXPECT_EQ(cibles(), "   0.10000   0.00100   20010303  \r\n");
  EXPECT_NE(screen_.find(computed_target("100")), std::string::npos);
  EXPECT_EQ(lab_.read("Ref_mat.txt"), history);
}

TEST_F(TulvetTest, HistoryEndsAtTheFirstUnreadableRecord) {
  // An empty line reads as 0 and counts; asterisks end the history there.
  lab_.write("Ref_mat.txt",
             "  0.8000\r\n\r\n  0.9000\r\n********\r\n  5.0000\r\n");
  EXPECT_EQ(run("c\n4\n3\nc\n2\ny\n"), 0);
  // Count 4 is refused (three values), 3 gives (0.9 + 0 + 0.8) / 3; the sd
  // of the two newest, 0.9 and 0, is 0.9 / sqrt(2).
  EXPECT_NE(screen_.find(computed_target("  3")), std::string::npos);
  EXPECT_NE(screen_.find(computed_sd("  3")), std::string::npos);
  EXPECT_EQ(cibles(), "   0.56667   0.63640   20010303  \r\n");
}

TEST_F(TulvetTest, EqualValuesGiveZeroNotNaN) {
  lab_.write("Ref_mat.txt", "  0.8000\r\n  0.8000\r\n  0.8000\r\n");
  EXPECT_EQ(run("c\n3\nc\n3\ny\n"), 0);
  EXPECT_NE(screen_.find(confirmation("  0.8000", "  0.0000", false)),
            std::string::npos);
  EXPECT_EQ(cibles(), "   0.80000   0.00000   20010303  \r\n");
}

// Failures end the run before the target file is touched.
TEST_F(TulvetTest, InputFailuresLeaveTheTargetFileAlone) {
  using qc::test::end_of_file;
  using qc::test::integer_out_of_range;
  using qc::test::invalid_character;
  using qc::test::quoted_item;
  using qc::test::real_out_of_range;
  const struct {
    const char* keyboard;
    int status;
    std::string first_line;
  } cases[] = {
      // The menus take column 1 of the line: anything but their letters
      // computes the value, and the count is asked next.
      {"'0.8'\n", 12, end_of_file()},
      {"1e400\n", 12, end_of_file()},
      {"g\n'0.02'\n", 12, end_of_file()},
      // Letters or quotes where a number is expected.
      {"f\nabc\n", 4, invalid_character('a')},
      {"f\n'0.8'\n", 4, quoted_item()},
      {"g\nf\nzz\n", 4, invalid_character('z')},
      {"g\nf\nabc\n", 4, invalid_character('a')},
      {"g\nf\n'0.02'\n", 4, quoted_item()},
      // Counts are integers.
      {"c\nx\n", 4, invalid_character('x')},
      {"c\nabc\n", 4, invalid_character('a')},
      {"c\n'3'\n", 4, quoted_item()},
      {"c\n1.5\n", 4, invalid_character('.')},
      {"c\n3.5\n", 4, invalid_character('.')},
      {"c\n1e400\n", 4, invalid_character('e')},
      {"c\n99999999999\n", 8, integer_out_of_range("99999999999")},
      {"g\nc\nq\n", 4, invalid_character('q')},
      {"g\nc\nabc\n", 4, invalid_character('a')},
      {"g\nc\n99999999999\n", 8, integer_out_of_range("99999999999")},
      // A number with no digit in it is no number either.
      {"f\n-\n", 4, invalid_character('-')},
      {"g\nf\n-.\n", 4, invalid_character('.')},
      {"c\n+\n", 4, invalid_character('+')},
      // Values the F10.5 field of the record cannot hold.
      {"f\n10000\n", 8, real_out_of_range("10000")},
      {"f\n9999.999996\n", 8, real_out_of_range("9999.999996")},
      {"f\n-1000\n", 8, real_out_of_range("-1000")},
      {"f\n-999.999996\n", 8, real_out_of_range("-999.999996")},
      {"f\n  1E5, 3\n", 8, real_out_of_range("1e5")},
      {"f\n1e5\n", 8, real_out_of_range("1e5")},
      {"f\n2*1e7\n", 8, real_out_of_range("1e7")},
      {"f\n1e400\n", 8, real_out_of_range("1e400")},
      {"f\nNaN\n", 8, real_out_of_range("nan")},
      {"f\nnan\n", 8, real_out_of_range("nan")},
      {"g\nf\n-Inf\n", 8, real_out_of_range("-inf")},
      {"g\nf\ninf\n", 8, real_out_of_range("inf")},
      {"g\nf\n1e400\n", 8, real_out_of_range("1e400")},
      {"g\nf\n\n1e400\n", 8, real_out_of_range("1e400")},
      {"g\nf\n9999.999995\n", 8, real_out_of_range("9999.999995")},
      // End of input at each prompt; counts that the history does not allow
      // are asked again until it comes.
      {"", 12, end_of_file()},
      {"f\n", 12, end_of_file()},
      {"f\n\n\n", 12, end_of_file()},
      {"c\n", 12, end_of_file()},
      {"c\n0\n13\n-3\n", 12, end_of_file()},
      {"g\n", 12, end_of_file()},
      {"g\nf\n", 12, end_of_file()},
      {"g\nc\n", 12, end_of_file()},
      {"g\nc\n1\n", 12, end_of_file()},
      {"g\nf\n0.02\n", 12, end_of_file()},
      {"g\nf\n0.02\n\n\n", 12, end_of_file()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyboard);
    lab_.write("Ref_mat.txt", "  0.8000\r\n  0.8200\r\n");
    lab_.write("Cibles.txt", kOldCibles);
    EXPECT_EQ(run(c.keyboard), c.status);
    EXPECT_TRUE(qc::test::one_diagnostic(error_, c.first_line));
    EXPECT_EQ(cibles(), kOldCibles);
    EXPECT_EQ(lab_.read("Ref_mat.txt"), "  0.8000\r\n  0.8200\r\n");
  }
}

// pendra files the target and the standard deviation of "Cibles.txt" with
// every result, in the history record's F8.4 fields: tulvet writes no value
// that such a field cannot hold once the file has rounded it to 5 decimals.
TEST_F(TulvetTest, LargestValuesTheHistoryRecordHolds) {
  EXPECT_EQ(run("f\n999.99994\nf\n-99.99994\ny\n"), 0);
  EXPECT_EQ(cibles(), " 999.99994 -99.99994   20010303  \r\n");
  // A negative target is the sliding marker, never filed: its own field
  // is its only bound.
  EXPECT_EQ(run("f\n-999.99999\nf\n0.02\ny\n"), 0);
  EXPECT_EQ(cibles(), "-999.99999   0.02000   20010303  \r\n");
}

TEST_F(TulvetTest, ValuesTheHistoryRecordCannotHoldAreRefused) {
  using qc::test::real_out_of_range;
  const struct {
    const char* history;
    const char* keyboard;
    std::string first_line;
  } cases[] = {
      // Typed: refused at their prompt.
      {"", "f\n1000\n", real_out_of_range("1000")},
      {"", "f\n999.99996\n", real_out_of_range("999.99996")},
      {"", "f\n9999.99999\n", real_out_of_range("9999.99999")},
      {"", "g\nf\n1000\n", real_out_of_range("1000")},
      {"", "g\nf\n-100\n", real_out_of_range("-100")},
      {"", "g\nf\n-99.99996\n", real_out_of_range("-99.99996")},
      // Computed: refused once computed, quoting the value.
      {"  0.8000\r\n     nan\r\n  0.8000\r\n", "c\n3\n",
       real_out_of_range("nan", 10)},
      {"  0.8000\r\n     nan\r\n  0.8000\r\n", "g\nc\n2\n",
       real_out_of_range("nan", 10)},
      {"2000.000\r\n2000.000\r\n", "c\n2\n",
       real_out_of_range("2000.0000", 10)},
      {"   0.000\r\n2000.000\r\n", "g\nc\n2\n",
       real_out_of_range("1414.2136", 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyboard);
    lab_.write("Ref_mat.txt", c.history);
    lab_.write("Cibles.txt", kOldCibles);
    EXPECT_EQ(run(std::string(c.keyboard) + "f\n0.02\ny\n"), 8);
    EXPECT_EQ(qc::test::first_line(error_), c.first_line);
    EXPECT_EQ(cibles(), kOldCibles);
    EXPECT_EQ(lab_.read("Ref_mat.txt"), c.history);
  }
}

}  // namespace
}  // namespace target
