// Bad answers to pendra and tulvet, and day's series that are not what morsk
// expects, on the real binaries: one case for each exit status (every prompt
// and input has its full table in the programs' own tests). Each run ends
// with the diagnostic and exit status its input calls for, or goes on as the
// dialogue says; none crashes, and a run that fails leaves the files on disk
// as they were.
#include <gtest/gtest.h>

#include <string>

#include "tests/faults/fault_lab.h"

namespace qc::faults {
namespace {

using test::end_of_file;
using test::integer_out_of_range;
using test::invalid_character;
using test::real_out_of_range;

struct Answer {
  const char* what;
  std::string input;
  int status;
  std::string diagnostic;  // the first line; none when the run ends normally
};

#ifdef QC_PENDRA_BINARY
void expect_nothing_filed(const Answer& c, const test::TempLab& lab) {
  SCOPED_TRACE(c.what);
  const Files before = regular_files(lab);
  const test::ProcessResult run =
      test::run_process(QC_PENDRA_BINARY, options_for(lab, c.input));
  EXPECT_EQ(run.exit_status, c.status) << run.err;
  EXPECT_TRUE(one_diagnostic(run.err, c.diagnostic));
  EXPECT_EQ(regular_files(lab), before);
}

TEST(BadInput, PendraDayValue) {
  const Answer cases[] = {
      {"letters", "abc\n", 4, invalid_character('a')},
      {"beyond a double", "1e400\n", 8, real_out_of_range("1e400")},
      {"end of input", "", 12, end_of_file()},
  };
  for (const Answer& c : cases) {
    test::TempLab lab;
    history_lab(lab, 12);
    expect_nothing_filed(c, lab);
  }
}

// A full history is trimmed before the value is asked for: the trim stands,
// and nothing is filed.
TEST(BadInput, PendraAfterATrimFilesNothing) {
  test::TempLab lab;
  history_lab(lab, 100);
  const test::ProcessResult run =
      test::run_process(QC_PENDRA_BINARY, options_for(lab, "abc\n"));
  EXPECT_EQ(run.exit_status, 4);
  EXPECT_TRUE(one_diagnostic(run.err, invalid_character('a')));
  const std::string all = history(100);
  const std::size_t half = all.size() / 2;
  EXPECT_EQ(lab.read(kRefMatFile), all.substr(half));
  const std::string archive = lab.read(kArchiveFile);
  EXPECT_EQ(archive.substr(0, 50), std::string(50, ' '));
  EXPECT_EQ(archive.substr(60), all.substr(0, half));
  EXPECT_FALSE(lab.exists(kRefusesFile));
}
#endif

#ifdef QC_TULVET_BINARY
TEST(BadInput, TulvetPrompts) {
  const struct {
    const char* prompt;  // the answers that lead to it
    Answer answer;
  } cases[] = {
      {"f\n", {"target, letters", "abc\n", 4, invalid_character('a')}},
      {"c\n",
       {"target count beyond 32 bits", "99999999999\n", 8,
        integer_out_of_range("99999999999")}},
      // Only the letter y writes.
      {"g\nf\n0.02\n", {"confirmation, letters", "abc\n", 0, ""}},
      {"g\nf\n0.02\n", {"confirmation, end of input", "", 12, end_of_file()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.what);
    test::TempLab lab;
    history_lab(lab, 12);
    const test::ProcessResult run = test::run_process(
        QC_TULVET_BINARY, options_for(lab, c.prompt + c.answer.input));
    EXPECT_EQ(run.exit_status, c.answer.status) << run.err;
    if (c.answer.status == 0) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_TRUE(one_diagnostic(run.err, c.answer.diagnostic));
    }
    EXPECT_EQ(lab.read(kRefMatFile), history(12));
    EXPECT_EQ(lab.read(kCiblesFile), kFixedTarget);
  }
}
#endif

#ifdef QC_MORSK_BINARY
struct SeriesRun {
  test::ProcessResult result;
  std::string report;
};

SeriesRun run_series(const std::string& series) {
  test::TempLab lab;
  lab.write(kSeriesFile, series);
  SeriesRun run{test::run_process(QC_MORSK_BINARY,
                                  options_for(lab, "", Clock::fixed)),
                lab.read(kReportName)};
  EXPECT_EQ(lab.read(kSeriesFile), series) << "the series is only read";
  return run;
}

// A series that cannot be read ends the run with its diagnostic (unit 9);
// one of blanks alone is too few. Neither lists a sample: the report is that
// of an empty series.
TEST(BadInput, MorskSeriesFile) {
  const std::string long_number(10000, '7');
  const Answer cases[] = {
      {"zero bytes", std::string(16, '\0') + "\r\n", 4,
       invalid_character('\0', 9)},
      {"a value of 10,000 digits", long_number + " 0.8 0.8 0.8\r\n", 8,
       real_out_of_range(long_number, 9)},
      {"only blanks", "      \r\n\t  \r\n   ", 0, ""},
  };
  const SeriesRun empty = run_series("");
  for (const Answer& c : cases) {
    SCOPED_TRACE(c.what);
    const SeriesRun run = run_series(c.input);
    EXPECT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.exit_status, c.status) << run.result.err;
    EXPECT_EQ(run.report, empty.report);
    if (c.status == 0) {
      EXPECT_EQ(run.result.out, empty.result.out);
      EXPECT_EQ(run.result.err, empty.result.err);
    } else {
      EXPECT_EQ(run.result.out, "");
      EXPECT_TRUE(one_diagnostic(run.result.err, c.diagnostic));
    }
  }
}
#endif

}  // namespace
}  // namespace qc::faults
