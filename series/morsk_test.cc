/*
 * Drives morsk in-process through run_morsk, which takes the text of the series file and gives
 * back the report, the screen, the error stream and the exit status. The groups check the whole
 * report against a stored copy, where page breaks fall in the listing, the summary and the
 * residuals, the limits of six and 300 retained samples, how the free-form read takes odd or
 * broken series files, and the verdict on degenerate or wide series. Most series are built from
 * excluded_sample, retained_sample and retained_series, so that only the retained ones reach the
 * statistics. Report parts are found by report_lines, report_pages and page_of rather than by
 * fixed offsets.
 */
#include "series/morsk.h"

#include <cstddef>
#include <random>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/diagnostics.h"
#include "tests/support/lab_records.h"
#include "tests/support/morsk_run.h"
#include "tests/support/text.h"

namespace series::test {
namespace {

using ::testing::HasSubstr;

// Screen text expected when fewer than kMinSamples are retained. It is compared whole, byte for
// byte with CR LF line ends, so any change to the notice must be copied here.
const std::string kTooFewNotice =
    " \r\n\r\n\r\n"
    "\r\n        Vous avez moins de 6 \x82" "chantillons dans votre s\x82rie."
    "\r\n"
    "\r\n        Ceci est insuffisant pour effectuer les calculs "
    "statistiques."
    "\r\n"
    "\r\n        R\x82" "f\x82rez vous aux instructions DETEC/OFROU \x85 ce "
    "sujet."
    "\r\n\r\n"
    "\r\n        Un fichier QC_MMJJ_hhmmss.doc appara\x8Ct dans votre "
    "\"r\x82pertoire\"."
    "\r\n"
    "\r\n        Supprimez-le, il n'a pas de signification."
    "\r\n\r\n\r\n"
    "\r\n";

// Screen text expected when a retained sample goes beyond kSampleCapacity; compared whole like the
// notice above.
const std::string kTooManyNotice =
    " \r\n\r\n\r\n"
    "\r\n        Vous avez plus de 300 \x82" "chantillons dans votre s\x82rie."
    "\r\n"
    "\r\n        Partagez la en s\x82ries plus petites \x85 calculer "
    "s\x82par\x82ment."
    "\r\n\r\n\r\n"
    "\r\n        Un fichier QC_MMJJ_hhmmss.doc appara\x8Ct dans votre "
    "\"r\x82pertoire\"."
    "\r\n"
    "\r\n        D\x82truisez le, il n'a pas de signification."
    "\r\n\r\n\r\n\r\n"
    "\r\n";

// The stored report is the reference for every other layout test: the screen holds only the
// closing text, and the error stream only the pause prompt.
TEST(MorskReport, SmallSeriesGivesTheWholeReportByteForByte) {
  const MorskRun run = run_morsk(kSmallSeries);
  EXPECT_EQ(run.exit_status, 0) << run.error;
  ASSERT_TRUE(run.report_exists);
  EXPECT_EQ(run.report, testdata("small_series.doc"));
  EXPECT_EQ(run.screen, kClosingText);
  EXPECT_EQ(run.error, kPause);
}

// The header line of page `page`, with its form feed from page 2 on.
std::string header(const std::string& page) {
  // The page argument fills a two-character field, so callers pass " 2" for pages below 10 and
  // "**" as printed from page 100 on.
  return std::string(78, ' ') + "2001-03-03 T 14:05   Page " + page;
}

// Run once with the 41st line excluded and once with it retained, because the page count includes
// both kinds of sample line.
TEST(MorskListing, The41stSampleLineOpensPage2WithTheColumnHeads) {
  for (const bool excluded : {false, true}) {
    SCOPED_TRACE(excluded ? "41st line excluded" : "41st line retained");
    std::string series;
    for (int i = 0; i < 40; ++i) series += excluded_sample();
    if (excluded) series += excluded_sample();
    series += retained_series(6);
    const MorskRun run = run_morsk(series);
    ASSERT_EQ(run.exit_status, 0);
    const auto lines = report_lines(run.report);
    // Header, five title lines, an empty line, then 40 times an empty line
    // and a sample line.
    const std::size_t first_page = 7 + 2 * 40;
    // The seven lines read after the break must exist before they are indexed.
    ASSERT_GT(lines.size(), first_page + 7);
    for (std::size_t i = 0; i < first_page; ++i) {
      ASSERT_FALSE(lines[i].new_page) << i;
    }
    EXPECT_TRUE(lines[first_page].new_page);
    EXPECT_EQ(lines[first_page].text, header(" 2"));
    EXPECT_EQ(lines[first_page + 1].text, "");
    // Page 2 repeats the three heading lines of page 1.
    EXPECT_EQ(lines[first_page + 2].text, lines[3].text);  // Ecarts
    EXPECT_EQ(lines[first_page + 3].text, lines[4].text);  // column titles
    EXPECT_EQ(lines[first_page + 4].text, lines[5].text);  // I II III IV
    EXPECT_EQ(lines[first_page + 5].text, "");
    EXPECT_EQ(lines[first_page + 6].text, "");
    // Columns 12 to 14 hold the sample's number. An excluded line leaves them blank; a retained
    // one is numbered 1, since all 40 lines before it were excluded.
    EXPECT_EQ(lines[first_page + 7].text.substr(12, 3),
              excluded ? "   " : "  1");
  }
}

// 90 excluded lines fill page 1 (40) and page 2 (41), and the last 9 go onto page 3 before the six
// retained.
TEST(MorskListing, LaterPagesHold41SampleLines) {
  std::string series;
  for (int i = 0; i < 90; ++i) series += excluded_sample();
  series += retained_series(6);
  const auto pages = report_pages(run_morsk(series).report);
  ASSERT_GE(pages.size(), 3u);
  auto sample_lines = [](const std::vector<std::string>& page) {
    int n = 0;
    // Only excluded lines carry the EPU mark, so this counts the excluded lines, which are the
    // only kind on the first two pages.
    for (const auto& l : page) n += l.find("EPU") != std::string::npos;
    return n;
  };
  EXPECT_EQ(sample_lines(pages[0]), 40);
  EXPECT_EQ(sample_lines(pages[1]), 41);
  EXPECT_EQ(pages[2][0], header(" 3"));
}

// Where the summary lands for a given total of sample lines.
struct SummaryBreak {
  int sample_lines;
  int summary_page;  // index of the page that holds the summary
  bool own_page;     // the summary opens that page, under its header
};

class MorskSummaryBreak : public ::testing::TestWithParam<SummaryBreak> {};

TEST_P(MorskSummaryBreak, ByTheRemainderOfTheSampleLinesModulo41) {
  const SummaryBreak c = GetParam();
  std::string series;
  // The remainder of the total is excluded and six are retained, the fewest that still reach the
  // statistics.
  for (int i = 0; i < c.sample_lines - 6; ++i) series += excluded_sample();
  series += retained_series(6);
  const MorskRun run = run_morsk(series);
  ASSERT_EQ(run.exit_status, 0);
  const auto pages = report_pages(run.report);
  // The summary begins with the note on the excluded samples.
  const int summary = page_of(pages, "(EPU) [<= 0,1 ou > 3,0 g/kg]");
  ASSERT_EQ(summary, c.summary_page);
  const auto& page = pages[summary];
  ASSERT_GE(page.size(), 3u);
  EXPECT_EQ(page[0], header(" " + std::to_string(summary + 1)));
  // When the summary opens its page, its first text line comes right after the header and an empty
  // line.
  EXPECT_EQ(page[2].rfind("     Les", 0) == 0, c.own_page) << page[2];
}

// With 41 lines a page counted from the start, a remainder of 24 or more pushes the summary to a
// new page. For example, 64 = 41 + 23 keeps it under the 23 lines on page 2, while 65 = 41 + 24
// opens page 3. At 41 the 41st line has already opened page 2, and the summary follows it there.
INSTANTIATE_TEST_SUITE_P(Remainders, MorskSummaryBreak,
                         ::testing::Values(SummaryBreak{23, 0, false},
                                           SummaryBreak{24, 1, true},
                                           SummaryBreak{40, 1, true},
                                           SummaryBreak{41, 1, false},
                                           SummaryBreak{64, 1, false},
                                           SummaryBreak{65, 2, true}));

struct ResidualBreaks {
  int n;
  bool listing_break;  // a new page before the 81st line of residuals
  bool results_break;  // a new page before the results
  int last_page;
};

class MorskResidualBreaks : public ::testing::TestWithParam<ResidualBreaks> {
};

// Sample lines and residual lines hold only digits, blanks, signs and points; empty lines are not
// counted.
bool numbers_only(const std::string& line) {
  return !line.empty() &&
         line.find_first_not_of(" -.0123456789") == std::string::npos;
}

// Page numbers in the order their headers appear. The asterisk field printed from page 100 on is
// read as 100.
std::vector<int> header_numbers(const std::string& report) {
  std::vector<int> numbers;
  for (const ReportLine& line : report_lines(report)) {
    const std::size_t at = line.text.find("2001-03-03 T 14:05   Page ");
    if (at == std::string::npos) continue;
    // 26 is the length of the stamp text searched for, so the rest of the line is the page field.
    const std::string number = line.text.substr(at + 26);
    numbers.push_back(number == "**" ? 100 : std::stoi(number));
  }
  return numbers;
}

TEST_P(MorskResidualBreaks, AroundThe81stLineOfResiduals) {
  const ResidualBreaks c = GetParam();
  const MorskRun run = run_morsk(retained_series(c.n));
  ASSERT_EQ(run.exit_status, 0);
  const auto pages = report_pages(run.report);
  const int iqr = page_of(pages, "Evaluation portant sur la distance");
  const int results = page_of(pages, "Estimation de l'");
  ASSERT_GE(iqr, 0);
  ASSERT_GE(results, 0);

  // Four residuals per sample at ten to a line, rounded up. For example, n = 201 gives 804
  // residuals and 81 lines: 80 fill the page, and the 81st opens the results page.
  const int residual_lines = (4 * c.n + 9) / 10;
  auto count_residual_lines = [&](int page) {
    int count = 0;
    for (const auto& line : pages[page]) count += numbers_only(line);
    return count;
  };
  if (c.listing_break) {
    EXPECT_EQ(count_residual_lines(iqr), 80);
    ASSERT_EQ(results, iqr + 1);
    EXPECT_EQ(count_residual_lines(results), residual_lines - 80);
    // A continued residual list starts under the header and one empty line, with no heading of its
    // own.
    EXPECT_EQ(pages[results][1], "");
    EXPECT_TRUE(numbers_only(pages[results][2]));
  } else {
    EXPECT_EQ(count_residual_lines(iqr), residual_lines);
  }
  if (c.results_break) {
    ASSERT_EQ(results, iqr + 1);
    // Results moved alone onto a new page: header, three empty lines, the heading, and the rest of
    // the results, 11 lines in all.
    ASSERT_EQ(pages[results].size(), 11u);
    EXPECT_EQ(pages[results][1], "");
    EXPECT_EQ(pages[results][2], "");
    EXPECT_EQ(pages[results][3], "");
    EXPECT_EQ(pages[results][4].rfind("           Estimation de l'", 0), 0u);
  }
  if (!c.listing_break && !c.results_break) {
    EXPECT_EQ(results, iqr);
  }

  // Every header counts on from the one before; the extra page of the plot
  // has none.
  const std::vector<int> numbers = header_numbers(run.report);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(numbers[i], static_cast<int>(i) + 1);
  }
  // n = 182 gives 73 residual lines and leaves the results on the same page; n = 183 gives 74
  // lines, and the results move to a new page, which adds a page.
  EXPECT_EQ(numbers.back(), c.last_page);
  // The plot's extra page carries no header, so there is one more page than there are header
  // numbers.
  EXPECT_EQ(pages.size(), numbers.size() + 1);
}

// n = 200 gives exactly 80 residual lines, so the list still fits and only the results move; from
// n = 201 on, the list itself breaks.
INSTANTIATE_TEST_SUITE_P(SampleCounts, MorskResidualBreaks,
                         ::testing::Values(ResidualBreaks{182, false, false, 7},
                                           ResidualBreaks{183, false, true, 8},
                                           ResidualBreaks{200, false, true, 9},
                                           ResidualBreaks{201, true, false, 9},
                                           ResidualBreaks{205, true, false, 9}));

// An empty report gives an empty string rather than failing.
std::string last_line(const std::string& report) {
  const auto lines = report_lines(report);
  return lines.empty() ? std::string() : lines.back().text;
}

// Two excluded lines first, one after every 50th retained and one at the end make 9 excluded among
// the 300 retained.
TEST(MorskLimits, ExactlyThreeHundredRetainedAmongExcludedGoOn) {
  std::string series = excluded_sample() + excluded_sample();
  for (int i = 1; i <= 300; ++i) {
    series += retained_sample(i);
    if (i % 50 == 0) series += excluded_sample();
  }
  series += excluded_sample();  // after the 300th, and after the 6th above
  const MorskRun run = run_morsk(series);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.screen, kClosingText);
  EXPECT_THAT(run.report, HasSubstr("Nombre des \xE9" "chantillons   :  300"));
  EXPECT_THAT(run.report, HasSubstr("Les  9 \xE9" "chantillons '\xE9pur\xE9s'"));
  // N counts residuals: 4 × 300 = 1200.
  EXPECT_THAT(run.report, HasSubstr("[P = 0.05 et N =1200]"));
  // The verdict is the report's last line, so the full run reached its end.
  EXPECT_THAT(last_line(run.report), HasSubstr("Donc la s"));
}

// The 301st retained sample ends the run at once, whether or not more samples follow, and the exit
// status is still 0.
TEST(MorskLimits, The301stRetainedSampleIsListedThenTheNoticeEndsTheRun) {
  for (const bool last_in_file : {true, false}) {
    SCOPED_TRACE(last_in_file ? "last in the file" : "more samples follow");
    std::string series = excluded_sample();
    series += retained_series(301);
    if (!last_in_file) series += excluded_sample() + retained_sample(302);
    const MorskRun run = run_morsk(series);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.screen, kTooManyNotice);
    EXPECT_EQ(run.error, kPause);
    // Nothing after the 301st line: no further sample, no statistics.
    const std::string last = last_line(run.report);
    // The last line written is the 301st retained sample.
    EXPECT_EQ(last.substr(12, 3), "301");
    // The report is closed with its line end even though the run stops mid-listing.
    EXPECT_EQ(run.report.substr(run.report.size() - 2), "\r\n");
    // No statistics are written.
    EXPECT_EQ(run.report.find("Nombre des"), std::string::npos);
  }
}

TEST(MorskLimits, FewerThanSixRetainedEndWithTheNotice) {
  std::string series;
  // Five retained lines alternating with five excluded lines make ten sample lines: 7 title lines
  // plus an empty line and a sample line for each gives 27.
  for (int i = 1; i <= 5; ++i) series += excluded_sample() + retained_sample(i);
  const MorskRun five = run_morsk(series);
  EXPECT_EQ(five.exit_status, 0);
  EXPECT_EQ(five.screen, kTooFewNotice);
  EXPECT_EQ(five.error, kPause);
  // The report keeps the listing, closed with its line end.
  const auto lines = report_lines(five.report);
  ASSERT_EQ(lines.size(), 7u + 2 * 10);
  EXPECT_EQ(lines.back().text.substr(12, 3), "  5");

  // A sixth retained sample reaches kMinSamples, and the run completes.
  const MorskRun six = run_morsk(series + retained_sample(6));
  EXPECT_EQ(six.screen, kClosingText);
}

// With no series file in the folder, opening it creates an empty one, so the report holds only the
// seven lines of the title block and the too-few notice follows.
TEST(MorskLimits, MissingSeriesFileIsCreatedEmptyAndIsTooFew) {
  qc::test::TempLab lab;
  qc::MemoryConsole console;
  qc::Runtime rt(console, qc::test::fixed_clock(qc::test::kTestReading),
                 lab.path());
  EXPECT_EQ(qc::run_program(rt, series::run), 0);
  EXPECT_EQ(console.screen(), kTooFewNotice);
  EXPECT_EQ(lab.read("Val_jour.txt"), "");
  EXPECT_EQ(report_lines(lab.read(kReportName)).size(), 7u);
}

TEST(MorskInput, SamplesAsTheFreeFormReadGivesThem) {
  struct Case {
    const char* name;
    std::string last_lines;  // after five ordinary retained samples
    int sample_lines;        // listed in all
    const char* last_listed; // report columns 17 to 40 of the last one
  };
  // Each case is read after five ordinary samples. A sample takes the next four values read,
  // across lines if needed, and the rest of the record it ends in is skipped. A comma is only a
  // separator, so "0,91 0,92" gives 0, 91, 0, 92.
  const Case cases[] = {
      {"incomplete last sample dropped", "0.91 0.92 0.93\n", 5,
       " 0.950 0.955 0.950 0.953"},
      {"eight numbers: the last four skipped",
       "0.91 0.92 0.93 0.94 0.95 0.96 0.97 0.98\n", 6,
       " 0.910 0.920 0.930 0.940"},
      {"a sample over two lines", "0.91 0.92\n0.93 0.94\n", 6,
       " 0.910 0.920 0.930 0.940"},
      {"one value a line", "0.91\n0.92\n\n0.93\n0.94\n", 6,
       " 0.910 0.920 0.930 0.940"},
      // A comma next to a line end, with a value on either side, is that
      // value's separator, not a value left out.
      {"commas at the ends and starts of lines", "0.91,\n0.92\n,0.93,\n0.94\n",
       6, " 0.910 0.920 0.930 0.940"},
      {"decimal comma: two values", "0,91 0,92 0,93 0,94\n", 6,
       " 0.00091.000 0.00092.000"},
      {"empty lines skipped", "\n   \n0.91\t0.92, 0.93 ,0.94\n\n", 6,
       " 0.910 0.920 0.930 0.940"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MorskRun run = run_morsk(retained_series(5) + c.last_lines);
    EXPECT_EQ(run.exit_status, 0);
    std::vector<std::string> samples;
    for (const ReportLine& l : report_lines(run.report)) {
      // Sample lines, retained or excluded, are at least 109 characters long with only numeric
      // text in their first 105.
      if (l.text.size() >= 109 && numbers_only(l.text.substr(0, 105))) {
        samples.push_back(l.text);
      }
    }
    ASSERT_EQ(static_cast<int>(samples.size()), c.sample_lines);
    // Columns 16 to 39 hold the four values, each in a field of six with three decimals.
    EXPECT_EQ(samples.back().substr(16, 24), c.last_listed);
  }
}

TEST(MorskInput, DecimalCommaSampleIsExcludedByItsMean) {
  const MorskRun run = run_morsk(retained_series(6) + "0,91 0,92 0,93 0,94\n");
  const auto lines = report_lines(run.report);
  // Index 7 + 2 × 7 − 1 = 20 is the seventh sample line, the one with the comma values.
  const std::string& line = lines[7 + 2 * 7 - 1].text;
  // The number column is blank, so the sample was excluded.
  EXPECT_EQ(line.substr(12, 4), "    ");
  // The mean of 0, 91, 0 and 92 is 45.75.
  EXPECT_EQ(line.substr(42, 7), "45.7500");
  EXPECT_EQ(line.substr(line.size() - 4), " EPU");
}

// `count` bytes that no editor would write: a seeded generator's low bytes.
std::string binary_garbage(std::size_t count) {
  // The generator is seeded, so every run gets the same bytes.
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
  for (const std::string& line : qc::test::lines_of(series)) {
    // The width must be at least each line's length. When the padding goes after, one blank
    // separates it from the values and one fewer 'x' keeps the line at that width; the read stops
    // after four values, so the 'x' characters are never read as values.
    const std::string padding(width - line.size(), before ? ' ' : 'x');
    out += before ? padding + line : line + " " + padding.substr(1);
    out += "\r\n";
  }
  return out;
}

// Every line ending in CR alone, as a file saved for old Macintosh systems.
std::string cr_only(const std::string& series, const char* before_cr) {
  std::string out;
  for (const std::string& line : qc::test::lines_of(series)) {
    // Only CR ends each line, so the whole file is a single record.
    out += line + before_cr + "\r";
  }
  return out;
}

// A series file that cannot be read ends the run with its diagnostic (unit
// 9); the report keeps what was listed. One that can is listed like the
// series it amounts to. The file itself is only read.
TEST(MorskInput, SeriesFilesNotAsExpected) {
  using qc::test::invalid_character;
  using qc::test::real_out_of_range;
  const std::string series = qc::test::small_series();
  const std::string first_sample = qc::test::lines_of(series)[0] + "\r\n";
  // Ten thousand digits: read as a number, it falls outside the range of double.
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
       invalid_character('\x7F', 9), ""},
      {"zero bytes", std::string(16, '\0') + "\r\n", 4,
       invalid_character('\0', 9), ""},
      {"saved as UTF-16", utf16, 4, invalid_character('\xFF', 9), ""},
      {"only blanks", "      \r\n\t  \r\n   ", 0, "", ""},
      {"10,000 characters after the values", stretched(series, 10000, false),
       0, "", series},
      {"10,000 characters before the values", stretched(series, 10000, true),
       0, "", series},
      {"a value of 10,000 digits", long_number + " 0.8 0.8 0.8\r\n", 8,
       real_out_of_range(long_number, 9), ""},
      // CR alone ends no record: the lines join into one, and the last
      // value of a line runs into the first of the next.
      {"CR-only line ends", cr_only(series, ""), 4, invalid_character('.', 9), ""},
      {"CR-only line ends after a blank", cr_only(series, " "), 0, "",
       first_sample},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MorskRun run = run_morsk(c.bytes);
    // The run on the series the file amounts to is the reference; an empty one is the run on an
    // empty file, which gives the too-few report.
    const MorskRun expected = run_morsk(c.amounts_to);
    // The series file is left as it was.
    EXPECT_EQ(run.series, c.bytes);
    EXPECT_EQ(run.exit_status, c.status) << run.error;
    EXPECT_EQ(run.report, expected.report);
    // A file that reads cleanly matches its reference on the screen and in the error stream; a
    // failing one shows nothing on the screen and exactly one diagnostic.
    if (c.status == 0) {
      EXPECT_EQ(run.screen, expected.screen);
      EXPECT_EQ(run.error, expected.error);
    } else {
      EXPECT_EQ(run.screen, "");
      EXPECT_TRUE(qc::test::one_diagnostic(run.error, c.diagnostic));
    }
  }
}

TEST(MorskStatistics, EveryValueEqualGivesNoSpreadAndANotANumberR) {
  std::string series;
  // Every value equal makes every difference zero, so the spread is zero, the coefficient r is
  // zero over zero, printed as -NaN, and the series is still accepted.
  for (int i = 0; i < 6; ++i) series += "1 1 1 1\n";
  const MorskRun run = run_morsk(series);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_THAT(run.report,
              HasSubstr("Coefficient de corr\xE9lation 'r'                   "
                        ":   -NaN     \r\n"));
  EXPECT_THAT(run.report,
              HasSubstr("Ecart-type global         :   0.00000\r\n"));
  EXPECT_THAT(run.report, HasSubstr("Donc la s\xE9rie est accept\xE9" "e."));
}

TEST(MorskStatistics, AWideSeriesIsRefused) {
  std::string series;
  // Eight copies of one sample whose values span 0.15 g/kg give a series that is refused.
  for (int i = 0; i < 8; ++i) series += "0.80 0.90 0.85 0.95\n";
  const MorskRun run = run_morsk(series);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_THAT(run.report, HasSubstr("est infirm\xE9" "e.\r\n\r\n"
                                    "           Donc la s\xE9rie est "
                                    "refus\xE9" "e.\r\n"));
}

TEST(MorskReport, PageNumbersFrom100OnShowAsAsterisks) {
  std::string series;
  // 41 × 99 = 4059 excluded lines. Page 1 holds 40 and pages 2 to 99 hold 41 each, which comes to
  // 4058, so the last one opens page 100.
  for (int i = 0; i < 41 * 99; ++i) series += excluded_sample();
  series += retained_series(6);
  const MorskRun run = run_morsk(series);
  ASSERT_EQ(run.exit_status, 0);
  const auto pages = report_pages(run.report);
  ASSERT_GE(pages.size(), 100u);
  EXPECT_EQ(pages[98][0], header("99"));
  EXPECT_EQ(pages[99][0], header("**"));
  EXPECT_EQ(pages.back()[0], header("**"));
}

struct BadValue {
  const char* line;
  int exit_status;
  std::vector<std::string> diagnostic;  // all but the location line
};

class MorskBadValue : public ::testing::TestWithParam<BadValue> {};

// A value that cannot be taken as a number, or a sample whose four values
// are not all its own (a value left out would keep the one before it), ends
// the run on the spot: the report keeps the samples listed before it, and
// nothing of the bad line enters the series.
TEST_P(MorskBadValue, EndsTheRunWithItsDiagnostic) {
  const BadValue& c = GetParam();
  // Two retained samples come before the bad line and six after it, so the run would complete if
  // the bad line were skipped.
  const MorskRun run =
      run_morsk(retained_series(2) + c.line + "\n" + retained_series(6));
  EXPECT_EQ(run.exit_status, c.exit_status);
  EXPECT_EQ(run.screen, "");
  EXPECT_TRUE(qc::test::diagnostic_is(run.error, c.diagnostic));
  // A run ended by a diagnostic does not pause.
  EXPECT_EQ(run.error.find("Press Enter"), std::string::npos);

  const auto report = report_lines(run.report);
  // Only the two samples before the bad line are listed: 7 + 2 × 2 = 11 lines.
  ASSERT_EQ(report.size(), 7u + 2 * 2);
  EXPECT_EQ(report.back().text.substr(12, 3), "  2");
  EXPECT_EQ(run.report.substr(run.report.size() - 2), "\r\n");
}

// An unreadable character ends the run with status 4 and a non-finite value with status 8. The
// position counts from 0 within the record, and the caret line is indented to it. For example,
// "0.91 abc" fails at position 5, the 'a'.
INSTANTIATE_TEST_SUITE_P(
    Values, MorskBadValue,
    ::testing::Values(
        BadValue{"0.91 abc 0.93 0.94", 4,
                 {"Invalid decimal character a was detected (unit=9).",
                  "(the relative position causing an error in a record = 5)",
                  "0.91 abc 0.93 0.94", "     ?"}},
        BadValue{"0.91 0.92 0.93 1.5e999", 8,
                 {"Real number (1.5e999)is out of range (unit=9)."}},
        BadValue{"0.91 NAN 0.93 0.94", 8,
                 {"Real number (nan)is out of range (unit=9)."}},
        BadValue{"0.91 0.92 0.93 -Inf", 8,
                 {"Real number (-inf)is out of range (unit=9)."}},
        BadValue{"INF 0.92 nan 0.94", 8,
                 {"Real number (inf)is out of range (unit=9)."}},
        BadValue{"0.91, +Inf,0.93 0.94", 8,
                 {"Real number (+inf)is out of range (unit=9)."}},
        // The value as it stood, without its repeat count, as for 1e400.
        BadValue{"0.91 2*-nAn 0.94", 8,
                 {"Real number (-nan)is out of range (unit=9)."}},
        BadValue{"0.91 2*1e400 0.94", 8,
                 {"Real number (1e400)is out of range (unit=9)."}},
        // A sign or a point alone holds no digit: it is no value, not 0.
        BadValue{"0.91 - 0.93 0.94", 4,
                 {"Invalid decimal character - was detected (unit=9).",
                  "(the relative position causing an error in a record = 5)",
                  "0.91 - 0.93 0.94", "     ?"}},
        BadValue{"0.91,0.92,+.,0.94", 4,
                 {"Invalid decimal character . was detected (unit=9).",
                  "(the relative position causing an error in a record = 11)",
                  "0.91,0.92,+.,0.94", "           ?"}},
        BadValue{"0.91,,0.93 0.94", 4,
                 {"Invalid decimal character , was detected (unit=9).",
                  "(the relative position causing an error in a record = 5)",
                  "0.91,,0.93 0.94", "     ?"}},
        BadValue{",0.92 0.93 0.94", 4,
                 {"Invalid decimal character , was detected (unit=9).",
                  "(the relative position causing an error in a record = 0)",
                  ",0.92 0.93 0.94", "?"}},
        BadValue{"0.91 0.92 0.93 /", 4,
                 {"Invalid decimal character / was detected (unit=9).",
                  "(the relative position causing an error in a record = 15)",
                  "0.91 0.92 0.93 /", "               ?"}},
        BadValue{"0.91 2* 0.94", 4,
                 {"Invalid decimal character * was detected (unit=9).",
                  "(the relative position causing an error in a record = 6)",
                  "0.91 2* 0.94", "      ?"}},
        // The line that holds the gap is named, not the one after it.
        BadValue{"0.91 0.92,,\n0.94", 4,
                 {"Invalid decimal character , was detected (unit=9).",
                  "(the relative position causing an error in a record = 10)",
                  "0.91 0.92,,", "          ?"}}));

}  // namespace
}  // namespace series::test
