/*
 * Runs pendra in process against temporary lab folders and checks the screen it writes, the
 * diagnostic it fails with and every file it leaves behind. Parameterised suites cover the control
 * rules, the history count that decides the rules and the trim, the target (fixed or sliding) and
 * the typed day value. Single tests cover the whole screen, the pause and the failures that must
 * file nothing. Each filed record here carries the run date 20010303, and each case builds its own
 * TempLab, so state passes between runs only where a test calls run_pendra more than once on the
 * same lab.
 */
#include "refcontrol/pendra.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/lab_files.h"
#include "tests/support/case_name.h"
#include "tests/support/diagnostics.h"
#include "tests/support/in_process.h"
#include "tests/support/lab.h"
#include "tests/support/lab_records.h"
#include "tests/support/pendra_screens.h"
#include "tests/support/text.h"

namespace refcontrol {
namespace {

using qc::test::cibles_line;
using qc::test::end_of_file;
using qc::test::first_line;
using qc::test::history_of;
using qc::test::invalid_character;
using qc::test::numbered;
using qc::test::occurrences;
using qc::test::quoted_item;
using qc::test::real_out_of_range;
using qc::test::ref_line;

// Runs refcontrol::run in this process with `keyboard` as all of its keyboard input; the result's
// status, screen and error text are compared byte for byte.
qc::test::RunResult run_pendra(const qc::test::TempLab& lab, std::string keyboard) {
  return qc::test::run_in(lab, run, std::move(keyboard));
}

// The rule lines as the screen shows them: 19 blanks after column 1.
const std::string kRuleIndent(19, ' ');
// The rule lines in the console's code page, one per entry of Screen::rule_lines and in the same
// order; a run that judges shows exactly one of them.
const std::string kRule12 = "La r\x8Agle { 1 * < 2e } est respect\x82" "e.";
const std::string kRule13 = "La r\x8Agle { 1 * > 3e } est viol\x82" "e.";
// The trailing blank belongs to the screen line itself, so an expectation without it would not be
// found.
const std::string kRule22 = "La r\x8Agle { 2 * > 2e } est viol\x82" "e. ";
const std::string kRuleDiff = "La r\x8Agle { diff > 4e } est viol\x82" "e.";
const std::string kRule41 = "La r\x8Agle { 4 * < ou > 1e } est viol\x82" "e.";
const std::string kRule10 = "La r\x8Agle { 10 * < ou > c } est viol\x82" "e.";
const std::string kNoRule = "Les 4 r\x8Agles compl\x82mentaires sont respect\x82" "es.";
// Both notice lines with the CRLF between them, shown only when the history is too short for the
// rules.
const std::string kNotice =
    "     Aucun test n'est effectu\x82 car le nombre de\r\n"
    "     valeurs en m\x82moire est inf\x82rieur \x85 dix.";
// The layout's first column is not shown, so 6X gives five blanks and the literal adds two: seven
// before the verdict text.
const std::string kAccepted =
    "       Le mat\x82riel de r\x82" "f\x82rence est accept\x82, voir remarque ci-dessus !";
const std::string kRefused =
    "       Le mat\x82riel de r\x82" "f\x82rence est refus\x82, voir remarque ci-dessus !";

// One control-rule case: a history written oldest first, the day's value as typed, the single rule
// line expected on screen and whether the result goes to the history or to the refused file.
struct RuleCase {
  const char* name;
  std::vector<double> history;  // oldest first
  const char* day;
  std::string line;
  bool accepted;
};

// Names the case in gtest output by its name alone.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class ControlRules : public testing::TestWithParam<RuleCase> {};

// Target 1 and sd 0.25: the limits are exactly 0.25, 0.5, ..., 1.75.
TEST_P(ControlRules, WriteOneRuleLineAndFileTheResultAccordingly) {
  const RuleCase& c = GetParam();
  qc::test::TempLab lab;
  const std::string history = history_of(c.history);
  lab.write(qc::kRefMatFile, history);
  lab.write(qc::kCiblesFile, cibles_line(1.0, 0.25));
  // The day's value is the only keyboard line.
  const auto run = run_pendra(lab, std::string(c.day) + "\n");
  ASSERT_EQ(run.status, 0) << run.error;

  // The rule line must stand on a line of its own, indented as the 20X layout shows it.
  EXPECT_NE(run.screen.find("\r\n" + kRuleIndent + c.line + "\r\n"), std::string::npos)
      << run.screen;
  // Exactly one rule line per run: no second outcome is ever written.
  EXPECT_EQ(occurrences(run.screen, "r\x8Agle"), 1u) << run.screen;
  EXPECT_NE(run.screen.find(c.accepted ? kAccepted : kRefused), std::string::npos);

  // The record carries the value read back from the typed text, the run date, and the fixed target
  // 1 with sd 0.25.
  const std::string day_record = ref_line(std::stod(c.day), "20010303", 1.0, 0.25);
  if (c.accepted) {
    EXPECT_EQ(lab.read(qc::kRefMatFile), history + day_record);
    EXPECT_FALSE(lab.exists(qc::kRefusesFile));
  } else {
    // A refused result leaves the history as it was and creates the refused file with this record
    // alone.
    EXPECT_EQ(lab.read(qc::kRefMatFile), history);
    EXPECT_EQ(lab.read(qc::kRefusesFile), day_record);
  }
}

// Pads `newest` at the front with 1.0 up to ten records so the rules apply; ones_then({1.3, 1.4,
// 1.3}) gives seven 1.0 then 1.3, 1.4, 1.3. A 1.0 lies on the target and counts on neither side.
// `newest` must hold at most ten values.
std::vector<double> ones_then(std::vector<double> newest) {
  std::vector<double> h(10 - newest.size(), 1.0);
  h.insert(h.end(), newest.begin(), newest.end());
  return h;
}

// Limits 0.25 apart: 1.5 and 0.5 lie exactly on ±2 sd and pass; 1.8 is past +3 sd (1.75). 1.75 on
// +3 sd passes that rule but follows 1.6, two beyond +2 sd. 0.4 then 1.6 straddle ±2 sd with a
// spread of 1.2, above 4 sd (1.0). 1.3, 1.4, 1.3, 1.6 all exceed +1 sd (1.25). TenOnOneSide has
// nine above then 1.6: ten above; a single 1.0 breaks that run. With twelve records only the nine
// newest plus the day's value are counted, so the three older 0.9 do not stop the rule.
INSTANTIATE_TEST_SUITE_P(
    , ControlRules,
    testing::Values(
        RuleCase{"ExactlyTwoSdIsAccepted", ones_then({}), "1.5", kRule12, true},
        RuleCase{"ExactlyTwoSdBelowIsAccepted", ones_then({}), "0.5", kRule12, true},
        RuleCase{"BeyondThreeSd", ones_then({}), "1.8", kRule13, false},
        RuleCase{"ExactlyThreeSdIsLeftToTheOtherRules", ones_then({1.6}), "1.75",
                 kRule22, false},
        RuleCase{"TwoBeyondTwoSdBelow", ones_then({0.4}), "0.3", kRule22, false},
        RuleCase{"OppositeSidesBeyondTwoSd", ones_then({0.4}), "1.6", kRuleDiff, false},
        RuleCase{"FourBeyondOneSd", ones_then({1.3, 1.4, 1.3}), "1.6", kRule41, false},
        RuleCase{"TenOnOneSide",
                 {0.9, 1.1, 1.1, 1.1, 1.1, 1.1, 1.1, 1.3, 1.2, 1.4}, "1.6", kRule10,
                 false},
        RuleCase{"AValueOnTheTargetCountsOnNeitherSide",
                 {0.9, 1.1, 1.1, 1.0, 1.1, 1.1, 1.1, 1.3, 1.2, 1.4}, "1.6", kNoRule,
                 true},
        RuleCase{"OnlyTheNineNewestTakePart",
                 {0.9, 0.9, 0.9, 1.1, 1.1, 1.1, 1.1, 1.1, 1.1, 1.3, 1.2, 1.4}, "1.6",
                 kRule10, false}),
    qc::test::kCaseName);

// Nine records is one short of the ten the rules need (see HistoryCount), so even 1.8, past +3 sd,
// is accepted and filed as its own target.
TEST(FewRecords, NoRuleBelowTen) {
  qc::test::TempLab lab;
  const std::string history = history_of(numbered(9));
  lab.write(qc::kRefMatFile, history);
  lab.write(qc::kCiblesFile, cibles_line(1.0, 0.25));
  const auto run = run_pendra(lab, "1.8\n");  // far beyond 3 sd
  ASSERT_EQ(run.status, 0);
  // No rule line at all, not even the one saying every rule holds.
  EXPECT_EQ(occurrences(run.screen, "r\x8Agle"), 0u);
  EXPECT_NE(run.screen.find(kNotice), std::string::npos);
  EXPECT_NE(run.screen.find(kAccepted), std::string::npos);
  // Accepted as its own target.
  EXPECT_EQ(lab.read(qc::kRefMatFile), history + ref_line(1.8, "20010303", 1.8, 0.25));
}

// The count line without its I3 number; 6X shows as five blanks.
const std::string kCountLabel =
    "     Nombre de valeurs de r\x82" "f\x82rence en m\x82moire : ";

// A history size, the count as I3 shows it right-aligned in three columns, and whether the notice
// replaces the rules.
struct CountCase {
  int records;
  const char* shown;
  bool notice;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.records << " records"; }

class HistoryCount : public testing::TestWithParam<CountCase> {};

// Target 0.55 with sd 0.05 and a typed 0.6 exactly on +1 sd, so every size here accepts the
// result.
TEST_P(HistoryCount, DecidesTheRulesAndTheTrim) {
  const CountCase& c = GetParam();
  qc::test::TempLab lab;
  const auto results = numbered(c.records);
  lab.write(qc::kRefMatFile, history_of(results));
  lab.write(qc::kCiblesFile, cibles_line(0.55, 0.05));
  const auto run = run_pendra(lab, "0.6\n");
  ASSERT_EQ(run.status, 0) << run.error;
  // The count is the whole first screen line.
  EXPECT_EQ(run.screen.substr(0, run.screen.find("\r\n")), kCountLabel + c.shown);
  EXPECT_EQ(run.screen.find(kNotice) != std::string::npos, c.notice);
  EXPECT_EQ(occurrences(run.screen, "r\x8Agle"), c.notice ? 0u : 1u);

  // Below ten records the result is its own target; from ten on the fixed 0.55 is filed.
  const std::string filed = ref_line(0.6, "20010303", c.notice ? 0.6 : 0.55, 0.05);
  // At 100 the oldest fifty go to the archive under a header of fifty blanks and the run date, and
  // the newest fifty stay with the new result behind them.
  if (c.records == 100) {
    EXPECT_EQ(lab.read(qc::kRefMatFile),
              history_of({results.begin() + 50, results.end()}) + filed);
    EXPECT_EQ(lab.read(qc::kArchiveFile), std::string(50, ' ') + "20010303\r\n" +
                                              history_of({results.begin(), results.begin() + 50}));
  } else {
    EXPECT_EQ(lab.read(qc::kRefMatFile), history_of(results) + filed);
    // Below 100 no archive file is created at all.
    EXPECT_FALSE(lab.exists(qc::kArchiveFile));
  }
}

// Boundaries on both sides of the rules threshold (9, 10) and of the trim (99, 100); zero shows as
// two blanks then 0.
INSTANTIATE_TEST_SUITE_P(, HistoryCount,
                         testing::Values(CountCase{0, "  0", true}, CountCase{9, "  9", true},
                                         CountCase{10, " 10", false},
                                         CountCase{99, " 99", false},
                                         CountCase{100, "100", false}),
                         [](const auto& p) {
                           // The record count alone makes a valid gtest name.
                           return std::to_string(p.param.records);
                         });

// Three runs on one lab: the first files the hundredth record, the second trims to fifty and files
// one, so the third counts 50 + 1 = 51.
TEST(Trim, TheRunAfterATrimReadsTheNewestHalfAndItsOwnResult) {
  qc::test::TempLab lab;
  const auto results = numbered(99);
  lab.write(qc::kRefMatFile, history_of(results));
  lab.write(qc::kCiblesFile, cibles_line(0.55, 0.05));
  ASSERT_EQ(run_pendra(lab, "0.6\n").status, 0);  // the hundredth record
  ASSERT_EQ(run_pendra(lab, "0.6\n").status, 0);  // trims, then files the 51st
  // 0.9 lies (0.9 - 0.55) / 0.05 = 7 sd above the target, so it is refused and the history keeps
  // the two 0.6 results.
  const auto third = run_pendra(lab, "0.9\n");     // refused, beyond 3 sd
  ASSERT_EQ(third.status, 0);
  EXPECT_EQ(first_line(third.screen), kCountLabel + " 51");
  const std::string newest = history_of({results.begin() + 50, results.end()}) +
                             ref_line(0.6, "20010303", 0.55, 0.05) +
                             ref_line(0.6, "20010303", 0.55, 0.05);
  EXPECT_EQ(lab.read(qc::kRefMatFile), newest);
  EXPECT_EQ(lab.read(qc::kRefusesFile), ref_line(0.9, "20010303", 0.55, 0.05));
}

// One target case: the tests pass -1.0 as the sliding marker and 0.0 as a fixed target, with the
// limits line expected on screen, the file that receives the result and the target in its record.
struct TargetCase {
  const char* name;
  double cible;
  std::vector<double> history;
  std::string limits;  // the limits line as shown
  std::string filed_in;
  double filed_target;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class Target : public testing::TestWithParam<TargetCase> {};

// Typing 0.82 with sd 0.02; the limits line must match whole between line ends.
TEST_P(Target, GivesTheLimitsAndTheFiledTarget) {
  const TargetCase& c = GetParam();
  qc::test::TempLab lab;
  const std::string history = history_of(c.history);
  lab.write(qc::kRefMatFile, history);
  lab.write(qc::kCiblesFile, cibles_line(c.cible, 0.02));
  const auto run = run_pendra(lab, "0.82\n");
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find("\r\n" + c.limits + "\r\n"), std::string::npos) << run.screen;
  const std::string filed = ref_line(0.82, "20010303", c.filed_target, 0.02);
  // The refused file starts empty, so only the new record is expected there.
  EXPECT_EQ(lab.read(c.filed_in), (c.filed_in == qc::kRefMatFile ? history : "") + filed);
}

std::vector<double> five_low_ten_high() {
  std::vector<double> h(5, 0.1);
  h.insert(h.end(), 10, 0.81);
  return h;
}

// Ten newest give a mean of 0.81 and limits 0.75 to 0.87; 0.82 passes and 0.81 is filed. Four
// records give 0.80 and limits 0.74 to 0.86, but too few for rules, so 0.82 is its own target. No
// history shows -NaN in each field. A fixed 0 gives limits ±0.06, and 0.82 is refused.
INSTANTIATE_TEST_SUITE_P(
    , Target,
    testing::Values(
        TargetCase{"SlidingUsesTheTenNewest", -1.0, five_low_ten_high(),
                   "     0.750     0.770     0.790        0.810        0.830     0.850     0.870",
                   qc::kRefMatFile, 0.81},
        TargetCase{"SlidingBelowTenRecordsShowsTheMeanButFilesTheResult", -1.0,
                   {0.8, 0.81, 0.79, 0.8},
                   "     0.740     0.760     0.780        0.800        0.820     0.840     0.860",
                   qc::kRefMatFile, 0.82},
        TargetCase{"SlidingWithoutHistory", -1.0, {},
                   "-NaN      -NaN      -NaN         -NaN         -NaN      -NaN      -NaN      ",
                   qc::kRefMatFile, 0.82},
        TargetCase{"ZeroIsAFixedTarget", 0.0, five_low_ten_high(),
                   "    -0.060    -0.040    -0.020        0.000        0.020     0.040     0.060",
                   qc::kRefusesFile, 0.0}),
    qc::test::kCaseName);

// Redirected, the screen ends with one CRLF more than the shared expectation, and the error stream
// holds only the pause prompt.
TEST(Screen, WholeRunByteForByte) {
  qc::test::TempLab lab;
  test::prepare_whole_run(lab);
  const auto run = run_pendra(lab, "0.812\n");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, test::whole_run_screen(false) + "\r\n");
  EXPECT_EQ(run.error, qc::test::kPause);
  EXPECT_EQ(lab.read(qc::kRefMatFile),
            history_of(std::vector<double>(12, 0.8)) + ref_line(0.812, "20010303", 0.8, 0.02));
}

// Whether a second run can take the lab folder of `lab`.
bool folder_free(const qc::test::TempLab& lab) {
  // A run that only takes the lock: status 0 means no other run held the folder.
  return qc::test::run_in(lab, [](qc::Runtime& o) { o.lock_folder(); }).status == 0;
}

// Consoles all three; when the pause reads the keyboard, a colleague's run
// tries to take the lab folder.
class ColleagueAtThePause : public qc::MemoryConsole {
 public:
  // All three streams report a console, as in an operator's window.
  ColleagueAtThePause(const qc::test::TempLab& lab, std::string keyboard)
      : MemoryConsole(std::move(keyboard), /*keyboard_console=*/true,
                      /*screen_console=*/true, /*error_console=*/true),
        lab_(lab) {}

  // The pause is recognised by the error stream already ending with its prompt; the day's value is
  // read earlier, while the folder is still locked, so the check waits for the pause.
  std::optional<std::string> read_line(int& failure) override {
    if (error().ends_with(qc::test::kPause)) {
      paused = true;
      folder_free_at_pause = folder_free(lab_);
    }
    // The keyboard holds only the day's value, so the pause meets the end of input here.
    return MemoryConsole::read_line(failure);
  }

  // Set during the pause and read once the run has returned.
  bool paused = false;
  bool folder_free_at_pause = false;

 private:
  const qc::test::TempLab& lab_;
};

// The result is filed and synced before the pause, and the lab folder is
// free again: a colleague's run may go on while this window waits. What
// the pause then meets (the end-of-input key, a console gone) cannot undo
// the filing, so it ends the run normally: a failure status would invite
// filing the result twice.
TEST(Pause, ComesAfterTheFilingWhichItCanNoLongerFail) {
  qc::test::TempLab lab;
  test::prepare_whole_run(lab);
  // The pause meets the end of input, which the run must not turn into a failure.
  ColleagueAtThePause console(lab, "0.812\n");
  qc::Runtime runtime(console, qc::test::fixed_clock(qc::test::kTestReading),
                      lab.path());
  bool folder_free_after_pause = false;
  const int status = qc::run_program(runtime, [&](qc::Runtime& rt) {
    run(rt);
    // Reached only once the pause has returned.
    folder_free_after_pause = folder_free(lab);
  });
  // Status 0 even though the pause found no line to read.
  EXPECT_EQ(status, 0) << console.error();
  EXPECT_TRUE(console.paused);
  EXPECT_TRUE(console.folder_free_at_pause);
  EXPECT_TRUE(folder_free_after_pause);
  EXPECT_EQ(console.error(), qc::test::kPause);
  // The result is filed exactly once.
  EXPECT_EQ(occurrences(lab.read(qc::kRefMatFile), ref_line(0.812, "20010303", 0.8, 0.02)), 1u);
}

// 0.9 is 5 sd above 0.8 with sd 0.02, past +3 sd, so the refused verdict is shown.
TEST(Screen, RefusedVerdictHasSixtySevenHyphens) {
  qc::test::TempLab lab;
  lab.write(qc::kRefMatFile, history_of(std::vector<double>(12, 0.8)));
  lab.write(qc::kCiblesFile, cibles_line(0.8, 0.02));
  const auto run = run_pendra(lab, "0.9\n");
  ASSERT_EQ(run.status, 0);
  // 6X shows five blanks and the literal adds one: six before the 67 hyphens.
  const std::string hyphens = "      " + std::string(67, '-');
  const std::string tail = "\r\n" + kRuleIndent + kRule13 + "\r\n\r\n" + hyphens + "\r\n" +
                           kRefused + "\r\n" + hyphens + "\r\n";
  ASSERT_GE(run.screen.size(), tail.size());
  EXPECT_EQ(run.screen.substr(run.screen.size() - tail.size()), tail);
}

// 100 records, so a trim would follow the target read; a missing or empty target file must fail on
// unit 11 before it.
TEST(Failure, MissingOrEmptyTargetFileEndsTheRunBeforeAnyTrim) {
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "empty");
    qc::test::TempLab lab;
    const std::string history = history_of(numbered(100));
    lab.write(qc::kRefMatFile, history);
    if (!missing) lab.write(qc::kCiblesFile, "");
    const auto run = run_pendra(lab, "0.8\n");
    EXPECT_EQ(run.status, 12);
    EXPECT_EQ(first_line(run.error), end_of_file(11));
    // Redirected, the held-back line end is not sent by a failure.
    EXPECT_EQ(run.screen, kCountLabel + "100");
    // A missing target file is left behind as an empty one.
    EXPECT_EQ(lab.read(qc::kCiblesFile), "");
    EXPECT_EQ(lab.read(qc::kRefMatFile), history);
    // No archive and no refused file: the trim never ran.
    EXPECT_EQ(lab.files(), (std::vector<std::string>{qc::kCiblesFile, qc::kRefMatFile}));
  }
}

// One empty target line reads as blanks, so the target and every limit show 0.000.
TEST(Failure, AShortTargetLineReadsAsBlanks) {
  qc::test::TempLab lab;
  lab.write(qc::kCiblesFile, "\r\n");
  const auto run = run_pendra(lab, "0.8\n");
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find("     0.000     0.000     0.000        0.000"), std::string::npos);
}

// A target or standard deviation that the history record cannot hold would
// be filed with every result and hide the records behind it; the sliding
// marker, never filed, may be any negative number.
TEST(Failure, TargetValuesTheRecordCannotHoldEndTheRunBeforeAnyTrim) {
  struct Case {
    const char* cibles;
    const char* insert;  // nullptr: the run goes on
  };
  // In the second line the target and sd fields run together, so the sd reads 1000.00000. Negative
  // targets pass as the sliding marker, while the same -99.99996 as an sd is refused.
  const Case cases[] = {
      {"1000.00000   0.02000   20010101  \r\n", "1000.00000"},
      {"   0.800001000.00000   20010101  \r\n", "1000.00000"},
      {"       nan   0.02000   20010101  \r\n", "       nan"},
      {"   0.80000      -inf   20010101  \r\n", "      -inf"},
      {"   0.80000 -99.99996   20010101  \r\n", " -99.99996"},
      {" -99.99996   0.02000   20010101  \r\n", nullptr},
      {"-500.00000   0.02000   20010101  \r\n", nullptr},
      {" 999.99990   0.02000   20010101  \r\n", nullptr},
  };
  // Each lab holds 100 records, so a check made after the trim would leave an archive behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cibles);
    qc::test::TempLab lab;
    const std::string history = history_of(numbered(100));
    lab.write(qc::kRefMatFile, history);
    lab.write(qc::kCiblesFile, c.cibles);
    const auto run = run_pendra(lab, "0.8\n");
    if (c.insert == nullptr) {
      EXPECT_EQ(run.status, 0) << run.error;
      continue;
    }
    // Status 8 with the out-of-range diagnostic on unit 11, quoting the field as it stands in the
    // file.
    EXPECT_EQ(run.status, 8);
    EXPECT_EQ(first_line(run.error),
              real_out_of_range(c.insert, 11));
    EXPECT_EQ(lab.read(qc::kRefMatFile), history);
    EXPECT_EQ(lab.read(qc::kCiblesFile), c.cibles);
    EXPECT_FALSE(lab.exists(qc::kArchiveFile));
    EXPECT_FALSE(lab.exists(qc::kRefusesFile));
  }
}

// A history whose reading stops short of its data hides every record behind
// the stop, and would hide a result filed now: the run files nothing and
// names the line to mend.
TEST(Failure, AHistoryThatStopsShortOfItsDataFilesNothing) {
  struct Case {
    const char* name;
    std::string history;
    std::string diagnostic;  // up to the line that locates the failure
    int status;
  };
  // The bad line always sits fourth, after three good records and before nine more.
  const std::string before = history_of(numbered(3));
  const std::string after = history_of(numbered(9));
  const std::string unit = " (unit=10).\r\n";
  // NUL bytes are shown as dots with a caret under the failing position; 1e9999 gets the
  // unreadable-record message, status 8 and no caret line.
  const Case cases[] = {
      {"Asterisks", before + "********     20010101       0.8000  0.0200\r\n" + after,
       "Invalid decimal character in line 4 of Ref_mat.txt" + unit +
           "(the relative position causing an error in a record = 0)\r\n"
           "********     20010101       0.8000  0.0200\r\n"
           "?\r\n",
       4},
      {"Typo", before + "  0.8O00     20010101       0.8000  0.0200\r\n" + after,
       "Invalid decimal character in line 4 of Ref_mat.txt" + unit +
           "(the relative position causing an error in a record = 5)\r\n"
           "  0.8O00     20010101       0.8000  0.0200\r\n"
           "     ?\r\n",
       4},
      {"NulBytesOfACrash", before + std::string(6, '\0') + "\r\n" + after,
       "Invalid decimal character in line 4 of Ref_mat.txt" + unit +
           "(the relative position causing an error in a record = 0)\r\n"
           "......\r\n"
           "?\r\n",
       4},
      {"RecordsBehindAnEndMark", before + "\x1A\r\n" + after,
       "An end-of-data byte (0x1A) with records behind it was detected in line 4 "
       "of Ref_mat.txt" + unit +
           "(the relative position causing an error in a record = 0)\r\n"
           "\r\n"
           "?\r\n",
       4},
      {"EndMarkInsideALine", before + "  0.8000\x1A" + after,
       "An end-of-data byte (0x1A) with records behind it was detected in line 4 "
       "of Ref_mat.txt" + unit +
           "(the relative position causing an error in a record = 8)\r\n"
           "  0.8000\r\n"
           "        ?\r\n",
       4},
      {"OutOfRange", before + "  1e9999\r\n" + after,
       "Unreadable record in line 4 of Ref_mat.txt" + unit + "  1e9999\r\n", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qc::test::TempLab lab;
    lab.write(qc::kRefMatFile, c.history);
    lab.write(qc::kCiblesFile, cibles_line(0.8, 0.02));
    const auto run = run_pendra(lab, "0.8\n");
    EXPECT_EQ(run.status, c.status);
    // Compared up to the line that locates the failure.
    EXPECT_EQ(run.error.substr(0, run.error.find(qc::test::kLocationLine)), c.diagnostic);
    // The run ends before the pause prompt is written.
    EXPECT_EQ(run.error.find("Press Enter"), std::string::npos);
    EXPECT_EQ(lab.read(qc::kRefMatFile), c.history);
    EXPECT_FALSE(lab.exists(qc::kRefusesFile));
    EXPECT_FALSE(lab.exists(qc::kArchiveFile));
  }
}

// An end mark followed only by a line end hides no record: the result is written over it, and with
// three records it is its own target.
TEST(History, AnEndMarkWithOnlyLineEndsBehindIsWrittenOver) {
  qc::test::TempLab lab;
  const std::string history = history_of(numbered(3));
  lab.write(qc::kRefMatFile, history + "\x1A\r\n");
  lab.write(qc::kCiblesFile, cibles_line(0.8, 0.02));
  ASSERT_EQ(run_pendra(lab, "0.81\n").status, 0);
  EXPECT_EQ(lab.read(qc::kRefMatFile), history + ref_line(0.81, "20010303", 0.81, 0.02));
  // The next run counts it.
  const auto next = run_pendra(lab, "0.82\n");
  ASSERT_EQ(next.status, 0);
  // The next run counts four records, so the mark is gone.
  EXPECT_NE(next.screen.find(kCountLabel + "  4"), std::string::npos);
}

// Under the sliding marker the mean of the ten newest results is filed as
// the target once the rules apply: one that the record cannot hold is
// refused, as such a target in "Cibles.txt" is, before any trim.
TEST(Failure, ASlidingTargetTheRecordCannotHoldFilesNothing) {
  struct Case {
    std::string history;
    const char* insert;  // nullptr: the run goes on
  };
  // A history record whose result reads nan.
  const std::string nan = "     nan     20010101       0.8000  0.0200\r\n";
  std::string ten_of_1000;
  // Ten records of 1000 make a sliding mean of 1000.0000, which the F8.4 field cannot hold.
  for (int k = 0; k < 10; ++k) ten_of_1000 += "1000.000     20010101       0.8000  0.0200\r\n";
  // First case: 95 + 1 + 4 = 100 records, a nan among the ten newest, and a trim that must not
  // run. Second: twelve records, rules apply.
  const Case cases[] = {
      {history_of(numbered(95)) + nan + history_of(numbered(4)), "nan"},
      {history_of(numbered(2)) + ten_of_1000, "1000.0000"},
      // Too few records for the rules: the result is filed as its own target.
      {history_of(numbered(4)) + nan, nullptr},
  };
  for (const Case& c : cases) {
    // The last 44 bytes are the last history line, naming the case.
    SCOPED_TRACE(c.history.substr(c.history.size() - 44));
    qc::test::TempLab lab;
    lab.write(qc::kRefMatFile, c.history);
    lab.write(qc::kCiblesFile, cibles_line(-1.0, 0.02));
    const auto run = run_pendra(lab, "0.8\n");
    if (c.insert == nullptr) {
      EXPECT_EQ(run.status, 0) << run.error;
      EXPECT_EQ(lab.read(qc::kRefMatFile), c.history + ref_line(0.8, "20010303", 0.8, 0.02));
      continue;
    }
    // Status 8 on unit 10, the history, quoting the mean as it would be filed.
    EXPECT_EQ(run.status, 8);
    EXPECT_EQ(first_line(run.error),
              real_out_of_range(c.insert, 10));
    EXPECT_EQ(lab.read(qc::kRefMatFile), c.history);
    EXPECT_FALSE(lab.exists(qc::kRefusesFile));
    EXPECT_FALSE(lab.exists(qc::kArchiveFile));
  }
}

// 100 records: the trim runs before the keyboard is read, so a bad answer still leaves only the
// newest fifty; the blank first line is skipped and the error points at the x on the second.
TEST(Failure, LettersAtThePromptEndTheRunAfterTheTrim) {
  qc::test::TempLab lab;
  const auto results = numbered(100);
  lab.write(qc::kRefMatFile, history_of(results));
  lab.write(qc::kCiblesFile, cibles_line(0.55, 0.05));
  const auto run = run_pendra(lab, "\n  0.8x1\n");
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.error.substr(0, run.error.find(qc::test::kLocationLine)),
            "Invalid decimal character x was detected (unit=5).\r\n"
            "(the relative position causing an error in a record = 5)\r\n"
            "  0.8x1\r\n"
            "     ?\r\n");
  EXPECT_EQ(lab.read(qc::kRefMatFile), history_of({results.begin() + 50, results.end()}));
  EXPECT_FALSE(lab.exists(qc::kRefusesFile));
}

// One typed answer: all keyboard input, the expected status and diagnostic lines, and the value
// filed when no diagnostic is expected.
struct DayCase {
  std::string typed;  // all of the keyboard input
  int status = 0;
  // The diagnostic's lines but the one that locates the failure; none when
  // the value is filed.
  std::vector<std::string> diagnostic{};
  double filed = 0.0;
};

// Names the case in gtest output by its typed text.
void PrintTo(const DayCase& c, std::ostream* os) { *os << c.typed; }

class DayValue : public testing::TestWithParam<DayCase> {};

// With fewer than 10 records every value is filed, also as its own target,
// so a value that cannot stand in the record would hide the history behind
// it. A run that fails changes no file.
TEST_P(DayValue, IsFiledOnlyWhenItCanBeReadAndFitsItsField) {
  // Three records and target 0.8: too few for the rules.
  const DayCase& c = GetParam();
  qc::test::TempLab lab;
  const std::string history = history_of(numbered(3));
  lab.write(qc::kRefMatFile, history);
  lab.write(qc::kCiblesFile, cibles_line(0.8, 0.02));
  // A snapshot of every regular file, compared after a failed run.
  const qc::test::Files before = qc::test::regular_files(lab);
  const auto run = run_pendra(lab, c.typed);
  if (c.diagnostic.empty()) {
    ASSERT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(lab.read(qc::kRefMatFile),
              history + ref_line(c.filed, "20010303", c.filed, 0.02));
    EXPECT_FALSE(lab.exists(qc::kRefusesFile));
  } else {
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(qc::test::diagnostic_is(run.error, c.diagnostic));
    EXPECT_EQ(qc::test::regular_files(lab), before);
  }
}

// A 1 followed by 400 zeros, beyond the range of a double.
const std::string kFourHundredDigits = "1" + std::string(400, '0');

INSTANTIATE_TEST_SUITE_P(
    , DayValue,
    testing::Values(
        DayCase{"999.99994\n", 0, {}, 999.9999},
        DayCase{"-99.99994\n", 0, {}, -99.9999},
        // A decimal comma, or an answer that gives no value, would file
        // a 0 that was never typed.
        DayCase{"0,812\n", 4,
                {invalid_character(','),
                 "(the relative position causing an error in a record = 1)", "0,812",
                 " ?"}},
        DayCase{"/\n", 4,
                {invalid_character('/'),
                 "(the relative position causing an error in a record = 0)", "/",
                 "?"}},
        DayCase{" , 0.812\n", 4,
                {invalid_character(','),
                 "(the relative position causing an error in a record = 1)",
                 " , 0.812", " ?"}},
        DayCase{"0.812, 9\n", 0, {}, 0.812},
        DayCase{"\n  \n 0.812 rest\n", 0, {}, 0.812},
        DayCase{"abc\n", 4,
                {invalid_character('a'),
                 "(the relative position causing an error in a record = 0)", "abc",
                 "?"}},
        DayCase{"0.8x\n", 4,
                {invalid_character('x'),
                 "(the relative position causing an error in a record = 3)", "0.8x",
                 "   ?"}},
        // A sign or a point typed alone is no result: with fewer than 10
        // records no rule would stop it, and it would be filed as 0.
        DayCase{"-\n", 4,
                {invalid_character('-'),
                 "(the relative position causing an error in a record = 0)", "-",
                 "?"}},
        DayCase{" +\n", 4,
                {invalid_character('+'),
                 "(the relative position causing an error in a record = 1)", " +",
                 " ?"}},
        DayCase{".\n", 4,
                {invalid_character('.'),
                 "(the relative position causing an error in a record = 0)", ".",
                 "?"}},
        DayCase{"  -., 0.8\n", 4,
                {invalid_character('.'),
                 "(the relative position causing an error in a record = 3)",
                 "  -., 0.8", "   ?"}},
        DayCase{"'0.812'\n", 4, {quoted_item()}},
        DayCase{"\"0.812\"\n", 4, {quoted_item()}},
        // The F8.4 field of the record cannot hold these.
        DayCase{"1000\n", 8, {real_out_of_range("1000")}},
        DayCase{"1500\n", 8, {real_out_of_range("1500")}},
        DayCase{"999.99996\n", 8, {real_out_of_range("999.99996")}},
        DayCase{"-100\n", 8, {real_out_of_range("-100")}},
        DayCase{"  -99.99996, 1\n", 8, {real_out_of_range("-99.99996")}},
        DayCase{"2*1E3\n", 8, {real_out_of_range("1e3")}},
        DayCase{"NaN\n", 8, {real_out_of_range("nan")}},
        DayCase{"nan\n", 8, {real_out_of_range("nan")}},
        DayCase{"-Inf\n", 8, {real_out_of_range("-inf")}},
        DayCase{"1e400\n", 8, {real_out_of_range("1e400")}},
        DayCase{kFourHundredDigits + "\n", 8, {real_out_of_range(kFourHundredDigits)}},
        DayCase{"", 12, {end_of_file()}},
        DayCase{"\n\n", 12, {end_of_file()}},
        DayCase{"\n  \n\t\n", 12, {end_of_file()}},
        DayCase{"\x1A" "0.81\n", 12, {end_of_file()}}),
    [](const auto& p) {
      // Typed texts hold characters a gtest name cannot, so cases are named by index.
      return "Case" + std::to_string(p.index);
    });

}  // namespace
}  // namespace refcontrol
