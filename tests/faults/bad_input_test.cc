// Bad answers at every prompt of pendra and tulvet, and day's series that
// are not what morsk expects. Each run ends with the diagnostic and exit
// status its input calls for, or goes on as the dialogue says; none crashes,
// and a run that fails files nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "tests/faults/fault_lab.h"

namespace qc::faults {
namespace {

const std::string kEndOfInput =
    "An endfile record was detected in a READ statement (unit=5).";
const std::string kQuoted =
    "A LIST-DIRECTED input data item for a non-character list item is a "
    "character constant (unit=5).";

std::string invalid(char c, int unit = 5) {
  return std::string("Invalid decimal character ") + c +
         " was detected (unit=" + std::to_string(unit) + ").";
}

std::string real_out_of_range(const std::string& text, int unit = 5) {
  return "Real number (" + text + ")is out of range (unit=" +
         std::to_string(unit) + ").";
}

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
  const std::string digits = "1" + std::string(400, '0');
  const Answer cases[] = {
      {"letters", "abc\n", 4, invalid('a')},
      {"letters after digits", "0.8x\n", 4, invalid('x')},
      {"quoted", "'0.812'\n", 4, kQuoted},
      {"double-quoted", "\"0.812\"\n", 4, kQuoted},
      {"beyond a double", "1e400\n", 8, real_out_of_range("1e400")},
      {"four hundred digits", digits + "\n", 8, real_out_of_range(digits)},
      // The F8.4 field of the record cannot hold these.
      {"1000", "1000\n", 8, real_out_of_range("1000")},
      {"-100", "-100\n", 8, real_out_of_range("-100")},
      {"rounds to 1000", "999.99996\n", 8, real_out_of_range("999.99996")},
      {"not a number", "nan\n", 8, real_out_of_range("nan")},
      {"minus infinity", "-Inf\n", 8, real_out_of_range("-inf")},
      {"end of input", "", 12, kEndOfInput},
      {"empty lines, then the end", "\n  \n\t\n", 12, kEndOfInput},
      {"end-of-data byte", "\x1A" "0.81\n", 12, kEndOfInput},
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
  EXPECT_TRUE(one_diagnostic(run.err, invalid('a')));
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
// The answers that lead to each prompt: a fixed or computed target, then a
// sliding target with a fixed or computed standard deviation.
constexpr const char* kFixedTargetPrompt = "f\n";
constexpr const char* kTargetCountPrompt = "c\n";
constexpr const char* kSdMenu = "g\n";
constexpr const char* kFixedSdPrompt = "g\nf\n";
constexpr const char* kSdCountPrompt = "g\nc\n";
constexpr const char* kConfirmation = "g\nf\n0.02\n";

TEST(BadInput, TulvetEveryPrompt) {
  const std::string integer_too_large =
      "Integer*1, integer*2 or integer*4 number (99999999999)is out of range "
      "(unit=5).";
  const struct {
    const char* prompt;
    Answer answer;
    bool written = false;
  } cases[] = {
      // The menus take column 1 of the line: anything but their letters
      // computes the value, and the count is asked next.
      {"", {"target menu, end of input", "", 12, kEndOfInput}},
      {"", {"target menu, quoted number", "'0.8'\n", 12, kEndOfInput}},
      {"", {"target menu, huge number", "1e400\n", 12, kEndOfInput}},
      {kSdMenu, {"sd menu, end of input", "", 12, kEndOfInput}},
      {kSdMenu, {"sd menu, quoted number", "'0.02'\n", 12, kEndOfInput}},

      {kFixedTargetPrompt, {"target, letters", "abc\n", 4, invalid('a')}},
      {kFixedTargetPrompt, {"target, quoted", "'0.8'\n", 4, kQuoted}},
      {kFixedTargetPrompt,
       {"target, beyond a double", "1e400\n", 8, real_out_of_range("1e400")}},
      // The F10.5 field of "Cibles.txt" cannot hold these.
      {kFixedTargetPrompt,
       {"target 10000", "10000\n", 8, real_out_of_range("10000")}},
      {kFixedTargetPrompt,
       {"target -1000", "-1000\n", 8, real_out_of_range("-1000")}},
      {kFixedTargetPrompt,
       {"target not a number", "nan\n", 8, real_out_of_range("nan")}},
      {kFixedTargetPrompt, {"target, end of input", "", 12, kEndOfInput}},

      {kFixedSdPrompt, {"sd, letters", "abc\n", 4, invalid('a')}},
      {kFixedSdPrompt, {"sd, quoted", "'0.02'\n", 4, kQuoted}},
      {kFixedSdPrompt,
       {"sd, beyond a double", "1e400\n", 8, real_out_of_range("1e400")}},
      {kFixedSdPrompt,
       {"sd rounds to 10000", "9999.999995\n", 8,
        real_out_of_range("9999.999995")}},
      {kFixedSdPrompt,
       {"sd infinite", "inf\n", 8, real_out_of_range("inf")}},
      {kFixedSdPrompt, {"sd, end of input", "", 12, kEndOfInput}},

      {kTargetCountPrompt, {"target count, letters", "abc\n", 4, invalid('a')}},
      {kTargetCountPrompt, {"target count, quoted", "'3'\n", 4, kQuoted}},
      {kTargetCountPrompt,
       {"target count beyond 32 bits", "99999999999\n", 8, integer_too_large}},
      {kTargetCountPrompt,
       {"target count with an exponent", "1e400\n", 4, invalid('e')}},
      {kTargetCountPrompt,
       {"target count with a point", "3.5\n", 4, invalid('.')}},
      // Counts that no history of 12 allows are asked again.
      {kTargetCountPrompt,
       {"target counts 0, 13, -3", "0\n13\n-3\n", 12, kEndOfInput}},
      {kSdCountPrompt, {"sd count, letters", "abc\n", 4, invalid('a')}},
      {kSdCountPrompt,
       {"sd count beyond 32 bits", "99999999999\n", 8, integer_too_large}},
      {kSdCountPrompt, {"sd count 1, asked again", "1\n", 12, kEndOfInput}},

      // Only the letter y writes, quoted or not.
      {kConfirmation, {"confirmation, letters", "abc\n", 0, ""}},
      {kConfirmation, {"confirmation, quoted number", "'0.8'\n", 0, ""}},
      {kConfirmation, {"confirmation, huge number", "1e400\n", 0, ""}},
      {kConfirmation, {"confirmation, quoted y", "'y'\n", 0, ""}, true},
      {kConfirmation, {"confirmation, end of input", "", 12, kEndOfInput}},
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
    const std::string cibles = lab.read(kCiblesFile);
    if (c.written) {
      EXPECT_EQ(cibles.substr(0, 23), "  -1.00000   0.02000   ");
      EXPECT_EQ(cibles.size(), 35u);
    } else {
      EXPECT_EQ(cibles, kFixedTarget);
    }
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
                lab.read(kReport)};
  EXPECT_EQ(lab.read(kSeriesFile), series) << "the series is only read";
  return run;
}

// `count` bytes that no editor would write: a seeded generator's low bytes.
std::string binary_garbage(std::size_t count) {
  std::mt19937 generator(20010303);
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes += static_cast<char>(generator() & 0xFF);
  }
  return bytes;
}

// Each line of `series` stretched to `width` characters, before its values
// or after them.
std::string stretched(const std::string& series, std::size_t width,
                      bool before) {
  std::string out;
  for (const std::string& line : lines_of(series)) {
    const std::string padding(width - line.size(), before ? ' ' : 'x');
    out += before ? padding + line : line + " " + padding.substr(1);
    out += "\r\n";
  }
  return out;
}

// Every line ending in CR alone, as a file saved for old Macintosh systems.
std::string cr_only(const std::string& series, const char* before_cr) {
  std::string out;
  for (const std::string& line : lines_of(series)) out += line + before_cr + "\r";
  return out;
}

// A series that cannot be read ends the run with its diagnostic (unit 9);
// the report keeps what was listed. One that can is listed like the series
// it amounts to.
TEST(BadInput, MorskSeriesFile) {
  const std::string series = small_series();
  const std::string first_sample = lines_of(series)[0] + "\r\n";
  const std::string long_number(10000, '7');
  const std::string utf16 =
      "\xFF\xFE" + std::string("0\0.\0" "8\0 \0", 8) + std::string("\n\0", 2);
  const struct {
    const char* what;
    std::string bytes;
    int status;
    std::string diagnostic;
    std::string amounts_to;  // the series whose report it gives
  } cases[] = {
      {"binary garbage", "\x7F" "ELF" + binary_garbage(4096), 4,
       invalid('\x7F', 9), ""},
      {"zero bytes", std::string(16, '\0') + "\r\n", 4, invalid('\0', 9), ""},
      {"saved as UTF-16", utf16, 4, invalid('\xFF', 9), ""},
      {"only blanks", "      \r\n\t  \r\n   ", 0, "", ""},
      {"10,000 characters after the values", stretched(series, 10000, false),
       0, "", series},
      {"10,000 characters before the values", stretched(series, 10000, true),
       0, "", series},
      {"a value of 10,000 digits", long_number + " 0.8 0.8 0.8\r\n", 8,
       real_out_of_range(long_number, 9), ""},
      // CR alone ends no record: the lines join into one, and the last
      // value of a line runs into the first of the next.
      {"CR-only line ends", cr_only(series, ""), 4, invalid('.', 9), ""},
      {"CR-only line ends after a blank", cr_only(series, " "), 0, "",
       first_sample},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SeriesRun run = run_series(c.bytes);
    const SeriesRun expected = run_series(c.amounts_to);
    EXPECT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.exit_status, c.status) << run.result.err;
    EXPECT_EQ(run.report, expected.report);
    if (c.status == 0) {
      EXPECT_EQ(run.result.out, expected.result.out);
      EXPECT_EQ(run.result.err, expected.result.err);
    } else {
      EXPECT_EQ(run.result.out, "");
      EXPECT_TRUE(one_diagnostic(run.result.err, c.diagnostic));
    }
  }
}
#endif

}  // namespace
}  // namespace qc::faults
