/*
 * Tests reading, trimming and appending the reference-material history against real files in a
 * temporary lab. Each test writes the files' bytes, runs the code through run_in, then compares
 * the run's status and the bytes left behind. Most trim tests feed trim_history from read_history,
 * so they also rely on the counting rules tested first. The failure tests make one file impossible
 * to open or rewrite, then check that every record still sits in the history or the archive.
 */
#include "refcontrol/history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/records.h"
#include "refcontrol/test_records.h"
#include "tests/support/lab.h"

namespace refcontrol {
namespace {

using test::history_of;
using test::numbered;
using test::ref_line;
using test::run_in;

// EXPECT rather than ASSERT: a failed run is reported, yet whatever history holds is still
// returned to the caller.
std::vector<HistoryRecord> read_in(const qc::test::TempLab& lab) {
  std::vector<HistoryRecord> history;
  const auto run = run_in(lab, [&](qc::Runtime& rt) { history = read_history(rt); });
  EXPECT_EQ(run.status, 0);
  return history;
}

struct CountCase {
  const char* name;
  std::optional<std::string> content;  // nullopt: no file at all
  std::size_t expected;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class ReadHistoryCount : public testing::TestWithParam<CountCase> {};

TEST_P(ReadHistoryCount, CountsTheRecordsBeforeTheFirstUnreadableOne) {
  const CountCase& c = GetParam();
  qc::test::TempLab lab;
  // With nullopt no file is written, so read_history meets a missing history.
  if (c.content) lab.write(qc::kRefMatFile, *c.content);
  EXPECT_EQ(read_in(lab).size(), c.expected);
  // A missing history is created empty.
  EXPECT_TRUE(lab.exists(qc::kRefMatFile));
}

std::string with_line(std::string history, std::size_t position,
                      const std::string& line) {
  std::size_t at = 0;
  // position counts from 1: the line goes in front of the position-th line, after position - 1
  // line ends. Position 4 inserts after the third LF; position 1 inserts at the very start.
  for (std::size_t k = 1; k < position; ++k) at = history.find('\n', at) + 1;
  history.insert(at, line);
  return history;
}

// A line of asterisks stops the count at the records before it: three at position 4, none at
// position 1. An empty line counts as a record, and so does an unended last line. 0x1A ends the
// data, so the three records behind it are never read. More than 100 records give only the first
// 100.
INSTANTIATE_TEST_SUITE_P(
    , ReadHistoryCount,
    testing::Values(
        CountCase{"Missing", std::nullopt, 0},
        CountCase{"Empty", "", 0},
        CountCase{"Nine", history_of(numbered(9)), 9},
        CountCase{"Ten", history_of(numbered(10)), 10},
        CountCase{"NinetyNine", history_of(numbered(99)), 99},
        CountCase{"Hundred", history_of(numbered(100)), 100},
        CountCase{"OnlyTheFirstHundred", history_of(numbered(130)), 100},
        CountCase{"AsterisksInResultAtFour",
                  with_line(history_of(numbered(8)), 4,
                            "********     20010101       0.8000  0.0200\r\n"),
                  3},
        CountCase{"AsterisksInTargetAtSeven",
                  with_line(history_of(numbered(8)), 7,
                            "  0.8000     20010101     ********  0.0200\r\n"),
                  6},
        CountCase{"AsterisksInSdAtOne",
                  with_line(history_of(numbered(8)), 1,
                            "  0.8000     20010101       0.8000********\r\n"),
                  0},
        CountCase{"EmptyLineCounts",
                  with_line(history_of(numbered(5)), 3, "\r\n"), 6},
        CountCase{"EmptyLineAtTheEndCounts", history_of(numbered(5)) + "\r\n", 6},
        CountCase{"LastLineWithoutLineEnd",
                  history_of(numbered(4)) + "  0.8000     20010101       0.8000  0.0200",
                  5},
        CountCase{"EndOfDataByte", history_of(numbered(4)) + "\x1A" + history_of(numbered(3)),
                  4}),
    [](const auto& p) { return p.param.name; });

TEST(ReadHistory, TakesTheFieldsAsTheyStand) {
  qc::test::TempLab lab;
  // The second line is empty, the third holds only a result, and the fourth has numbers with no
  // decimal point. These are read with four implied decimals: 8120 gives 0.812 and 200 gives 0.02.
  // The text after the last field is ignored.
  lab.write(qc::kRefMatFile,
            "  0.8123     20010215       0.8000  0.0200\r\n"
            "\r\n"
            "0.79\n"                                       // a result alone
            "    8120     2001 2 3         8000     200 tail\r\n");  // implied decimals
  const auto history = read_in(lab);
  ASSERT_EQ(history.size(), 4u);
  EXPECT_EQ(history[0].result, 0.8123);
  EXPECT_EQ(history[0].date, "20010215");
  EXPECT_EQ(history[0].target, 0.8);
  EXPECT_EQ(history[0].sd, 0.02);
  // Fields that a short line lacks read as blanks: eight spaces for the date and zero for the
  // numbers.
  for (const auto& r : {history[1], history[2]}) {
    EXPECT_EQ(r.date, "        ");
    EXPECT_EQ(r.target, 0.0);
    EXPECT_EQ(r.sd, 0.0);
  }
  EXPECT_EQ(history[1].result, 0.0);
  EXPECT_EQ(history[2].result, 0.79);
  EXPECT_EQ(history[3].result, 0.812);
  EXPECT_EQ(history[3].date, "2001 2 3");
  EXPECT_EQ(history[3].target, 0.8);
  EXPECT_EQ(history[3].sd, 0.02);
}

// A full history in assorted hand-made forms, as trim_history must rewrite it.
std::string untidy_history() {
  // Records 2 and 60 are a bare result, and records 3 and 61 carry a note past the last field. One
  // of each pair lands in the archived half and the other in the kept half.
  std::string text;
  for (int k = 1; k <= 100; ++k) {
    if (k == 2 || k == 60) {
      text += "0.8\r\n";  // left-aligned, blank date, no target
    } else if (k == 3 || k == 61) {
      text += "  0.8000     20010101       0.8000  0.0200 note\n";  // extra columns
    } else {
      text += ref_line(0.5 + k / 1000.0, "20010101", 0.8, 0.02);
    }
  }
  return text;
}

// The same records as pendra writes them anew.
std::string tidy_records(int first, int last) {
  // Each record comes out through the record layout. The bare result gains a blank date and a zero
  // target and sd, and the noted line loses its note.
  std::string text;
  for (int k = first; k <= last; ++k) {
    if (k == 2 || k == 60) {
      text += "  0.8000" + std::string(18, ' ') + "  0.0000  0.0000\r\n";
    } else if (k == 3 || k == 61) {
      text += ref_line(0.8, "20010101", 0.8, 0.02);
    } else {
      text += ref_line(0.5 + k / 1000.0, "20010101", 0.8, 0.02);
    }
  }
  return text;
}

// Fifty blanks, then the run date. The trim tests that use rt.run_date_time() expect the lab's run
// date to produce this same line.
const std::string kArchiveHeader = std::string(50, ' ') + "20010303\r\n";

TEST(TrimHistory, KeepsTheNewestHalfAndArchivesTheOldest) {
  qc::test::TempLab lab;
  lab.write(qc::kRefMatFile, untidy_history());
  // An archive that already holds a batch must be appended to, not overwritten.
  const std::string earlier_archive = kArchiveHeader + tidy_records(1, 50);
  lab.write(qc::kArchiveFile, earlier_archive);
  const auto run = run_in(lab, [](qc::Runtime& rt) {
    const auto history = read_history(rt);
    ASSERT_EQ(history.size(), 100u);
    trim_history(rt, history, rt.run_date_time().date);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lab.read(qc::kRefMatFile), tidy_records(51, 100));
  EXPECT_EQ(lab.read(qc::kArchiveFile),
            earlier_archive + kArchiveHeader + tidy_records(1, 50));
  // Trimming touches only the history and the archive; no refusals file appears.
  EXPECT_FALSE(lab.exists(qc::kRefusesFile));
}

TEST(TrimHistory, LinesBeyondTheCapacityAreKeptAsTheyStand) {
  qc::test::TempLab lab;
  // Lines past the hundred read are kept byte for byte, including the unreadable one and the empty
  // one. Only the unended last line gains CR LF, because each line is written back as a whole
  // record.
  const std::string beyond = "  0.8100     20010505    0.8000  0.0200 note\r\n"
                             "********     20010506    0.8000  0.0200\r\n"
                             "\r\n"
                             "  0.7900     20010507    0.8000  0.0200";
  lab.write(qc::kRefMatFile, untidy_history() + beyond);
  const auto run = run_in(lab, [](qc::Runtime& rt) {
    const auto history = read_history(rt);
    ASSERT_EQ(history.size(), 100u);
    trim_history(rt, history, rt.run_date_time().date);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lab.read(qc::kRefMatFile), tidy_records(51, 100) + beyond + "\r\n");
  EXPECT_EQ(lab.read(qc::kArchiveFile), kArchiveHeader + tidy_records(1, 50));
}

TEST(TrimHistory, AnUnendedLastLineOfTheArchiveIsEndedFirst) {
  qc::test::TempLab lab;
  lab.write(qc::kRefMatFile, history_of(numbered(100)));
  // This line has no line end. The header must not be glued onto it, so CR LF is added first.
  lab.write(qc::kArchiveFile, "hand-written note");
  const auto run = run_in(lab, [](qc::Runtime& rt) {
    trim_history(rt, read_history(rt), "20010303");
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lab.read(qc::kArchiveFile),
            "hand-written note\r\n" + kArchiveHeader + history_of(numbered(50)));
}

TEST(TrimHistory, AnArchiveThatCannotBeOpenedLosesNoRecord) {
  qc::test::TempLab lab;
  const std::string full = history_of(numbered(100));
  lab.write(qc::kRefMatFile, full);
  // A directory where the archive should be makes its open fail. The run stops with status 12
  // before the history is reopened, so ADD_FAILURE is never reached and all 100 records stay in
  // the history.
  std::filesystem::create_directory(lab.file(qc::kArchiveFile));
  const auto run = run_in(lab, [](qc::Runtime& rt) {
    trim_history(rt, read_history(rt), "20010303");
    ADD_FAILURE() << "the trim went on";
  });
  EXPECT_EQ(run.status, 12);
  // Only the first line of the error is compared, cut at its first CR.
  EXPECT_EQ(run.error.substr(0, run.error.find('\r')),
            "An I/O error was detected (system call=open, errno=21, unit=12).");
  EXPECT_EQ(lab.read(qc::kRefMatFile), full);
}

TEST(TrimHistory, AHistoryThatCannotBeRewrittenKeepsItsRecords) {
  // Root ignores the read-only mode, so the rewrite would succeed and the test would show nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
  qc::test::TempLab lab;
  const std::string full = history_of(numbered(100));
  lab.write(qc::kRefMatFile, full);
  // Read-only: the archive batch is written, then the rewrite of the history fails on unit 10.
  std::filesystem::permissions(lab.file(qc::kRefMatFile),
                               std::filesystem::perms::owner_read);
  const auto run = run_in(lab, [](qc::Runtime& rt) {
    trim_history(rt, read_history(rt), "20010303");
  });
  EXPECT_EQ(run.status, 12);
  EXPECT_NE(run.error.find("unit=10)."), std::string::npos) << run.error;
  // The older half is archived, the history untouched: nothing is lost.
  EXPECT_EQ(lab.read(qc::kRefMatFile), full);
  EXPECT_EQ(lab.read(qc::kArchiveFile), kArchiveHeader + history_of(numbered(50)));
}

struct AppendCase {
  const char* name;
  std::optional<std::string> before;
  std::string after;  // the bytes in front of the appended record
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

class AppendRecord : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendRecord, StartsTheRecordOnALineOfItsOwn) {
  const AppendCase& c = GetParam();
  qc::test::TempLab lab;
  if (c.before) lab.write(qc::kRefusesFile, *c.before);
  const auto run = run_in(lab, [](qc::Runtime& rt) {
    append_record(rt, qc::kRefusesFile, 0.8123, "20010303", 0.8, 0.02);
  });
  EXPECT_EQ(run.status, 0);
  // c.after is what must precede the new record. An unended line gains CR LF, while an ended line,
  // even one ended by LF alone, is kept as it was.
  EXPECT_EQ(lab.read(qc::kRefusesFile),
            c.after + "  0.8123     20010303       0.8000  0.0200\r\n");
}

const std::string kLine = "  0.7900     20010101       0.8000  0.0200";

// A lone CR does not end a line, since only LF ends a record. So kLine followed by CR gets CR LF
// added behind that CR.
INSTANTIATE_TEST_SUITE_P(
    , AppendRecord,
    testing::Values(AppendCase{"Missing", std::nullopt, ""},
                    AppendCase{"Empty", "", ""},
                    AppendCase{"EndedLine", kLine + "\r\n", kLine + "\r\n"},
                    AppendCase{"LineEndedByLfAlone", kLine + "\n", kLine + "\n"},
                    AppendCase{"UnendedLine", kLine, kLine + "\r\n"},
                    AppendCase{"UnendedLineWithCr", kLine + "\r", kLine + "\r\r\n"}),
    [](const auto& p) { return p.param.name; });

TEST(AppendRecordThenRead, AnUnendedLastLineStaysReadableAndSoDoesTheNewRecord) {
  qc::test::TempLab lab;
  // kLine has no line end. After the append it must still read as the fourth record, with the new
  // record as the fifth.
  lab.write(qc::kRefMatFile, history_of(numbered(3)) + kLine);
  const auto run = run_in(lab, [](qc::Runtime& rt) {
    append_record(rt, qc::kRefMatFile, 0.8123, "20010303", 0.8, 0.02);
  });
  ASSERT_EQ(run.status, 0);
  const auto history = read_in(lab);
  ASSERT_EQ(history.size(), 5u);
  EXPECT_EQ(history[3].result, 0.79);
  EXPECT_EQ(history[4].result, 0.8123);
  EXPECT_EQ(history[4].date, "20010303");
}

}  // namespace
}  // namespace refcontrol
