/*
 * Tests how the lab's history, archive and refused files are read, trimmed and appended to. Each
 * test builds a temporary lab folder, runs the code under test through run_in, and checks the
 * run's status and error text, then the exact bytes left in the files. Reading is checked case by
 * case: how many records it returns and where and why it stopped. Trimming keeps the newest 50 of
 * 100 records and appends the oldest 50 to the archive behind a dated header, including when an
 * open fails or an earlier trim stopped part-way. Appending must start the new record on a line of
 * its own, writing over a trailing end mark.
 */
#include "common/lab_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/in_process.h"
#include "tests/support/lab.h"
#include "tests/support/lab_records.h"

namespace qc {
namespace {

using qc::test::history_of;
using qc::test::numbered;
using qc::test::ref_line;
using qc::test::run_in;

// Reads with stop_silently and keeps only the records, dropping where and why the reading stopped.
std::vector<HistoryRecord> records_of(Runtime& rt) {
  return HistoryFile(rt).read_records(HistoryTolerance::stop_silently).records;
}

// A run's trim of the history, on the tests' day.
void trim_history(Runtime& rt) {
  // Every write in these tests takes the folder lock first. The date given here is the one
  // kArchiveHeader carries.
  rt.lock_folder();
  HistoryFile(rt).trim(records_of(rt), "20010303");
}

// Runs the read inside the lab and expects the run to end with status 0. Returns the whole
// History, so callers can check its end as well as its records.
History read_in(const test::TempLab& lab) {
  History history;
  const auto run = run_in(lab, [&](Runtime& rt) {
    history = HistoryFile(rt).read_records(HistoryTolerance::stop_silently);
  });
  EXPECT_EQ(run.status, 0);
  return history;
}

// The defaults describe a read that ran to the end of the data with no stopping line. A stopped
// read sets the 1-based line number and that line's text without its line end.
struct CountCase {
  const char* name;
  std::optional<std::string> content;  // nullopt: no file at all
  std::size_t expected;
  HistoryStop stop = HistoryStop::end_of_data;
  int line = 0;  // where the reading stopped, and that line's text
  std::string text = "";
};

// Lets gtest show the case by its name rather than as raw bytes.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class ReadHistoryCount : public testing::TestWithParam<CountCase> {};

TEST_P(ReadHistoryCount, CountsTheRecordsBeforeTheFirstUnreadableOne) {
  const CountCase& c = GetParam();
  test::TempLab lab;
  if (c.content) lab.write(kRefMatFile, *c.content);
  const History history = read_in(lab);
  EXPECT_EQ(history.records.size(), c.expected);
  EXPECT_EQ(history.end.stop, c.stop);
  EXPECT_EQ(history.end.line, c.line);
  EXPECT_EQ(history.end.text, c.text);
  // A missing history is created empty.
  EXPECT_TRUE(lab.exists(kRefMatFile));
}

// Makes `line` the 1-based line number `position`: the loop steps past position-1 line ends. For
// example, position 4 finds three '\n' and inserts in front of the old fourth line, which becomes
// the fifth.
std::string with_line(std::string history, std::size_t position,
                      const std::string& line) {
  std::size_t at = 0;
  for (std::size_t k = 1; k < position; ++k) at = history.find('\n', at) + 1;
  history.insert(at, line);
  return history;
}

INSTANTIATE_TEST_SUITE_P(
    , ReadHistoryCount,
    testing::Values(
        CountCase{"Missing", std::nullopt, 0},
        CountCase{"Empty", "", 0},
        CountCase{"Nine", history_of(numbered(9)), 9},
        CountCase{"Ten", history_of(numbered(10)), 10},
        CountCase{"NinetyNine", history_of(numbered(99)), 99},
        CountCase{"Hundred", history_of(numbered(100)), 100, HistoryStop::capacity},
        CountCase{"OnlyTheFirstHundred", history_of(numbered(130)), 100,
                  HistoryStop::capacity},
        CountCase{"AsterisksInResultAtFour",
                  with_line(history_of(numbered(8)), 4,
                            "********     20010101       0.8000  0.0200\r\n"),
                  3, HistoryStop::unreadable, 4,
                  "********     20010101       0.8000  0.0200"},
        CountCase{"AsterisksInTargetAtSeven",
                  with_line(history_of(numbered(8)), 7,
                            "  0.8000     20010101     ********  0.0200\r\n"),
                  6, HistoryStop::unreadable, 7,
                  "  0.8000     20010101     ********  0.0200"},
        CountCase{"AsterisksInSdAtOne",
                  with_line(history_of(numbered(8)), 1,
                            "  0.8000     20010101       0.8000********\r\n"),
                  0, HistoryStop::unreadable, 1,
                  "  0.8000     20010101       0.8000********"},
        CountCase{"NulBytesOfACrash",
                  history_of(numbered(3)) + std::string(42, '\0') + "\r\n" +
                      history_of(numbered(2)),
                  3, HistoryStop::unreadable, 4, std::string(42, '\0')},
        CountCase{"UnreadableBehindTheHundredthIsNotLookedAt",
                  history_of(numbered(100)) + "0.8O00\r\n", 100,
                  HistoryStop::capacity},
        CountCase{"EmptyLineCounts",
                  with_line(history_of(numbered(5)), 3, "\r\n"), 6},
        CountCase{"EmptyLineAtTheEndCounts", history_of(numbered(5)) + "\r\n", 6},
        CountCase{"LastLineWithoutLineEnd",
                  history_of(numbered(4)) + "  0.8000     20010101       0.8000  0.0200",
                  5},
        CountCase{"EndOfDataByte", history_of(numbered(4)) + "\x1A" + history_of(numbered(3)),
                  4, HistoryStop::end_mark, 5},
        CountCase{"EndOfDataByteInsideALine",
                  history_of(numbered(4)) + "  0.8000\x1A" + history_of(numbered(3)),
                  5, HistoryStop::end_mark, 5, "  0.8000"},
        CountCase{"EndOfDataByteWithOnlyLineEndsBehind",
                  history_of(numbered(4)) + "\x1A\r\n\n\r", 4}),
    qc::test::kCaseName);

// An empty line reads as a record of zeros with an 8-blank date, and a result alone leaves the
// other fields blank. Numbers without a point take the four implied decimals of F8.4: "    8120"
// gives 0.8120 and "200" gives 0.02. Text after the last field is ignored.
TEST(ReadHistory, TakesTheFieldsAsTheyStand) {
  test::TempLab lab;
  lab.write(kRefMatFile,
            "  0.8123     20010215       0.8000  0.0200\r\n"
            "\r\n"
            "0.79\n"                                       // a result alone
            "    8120     2001 2 3         8000     200 tail\r\n");  // implied decimals
  const auto history = read_in(lab).records;
  ASSERT_EQ(history.size(), 4u);
  EXPECT_EQ(history[0].result, 0.8123);
  EXPECT_EQ(history[0].date, "20010215");
  EXPECT_EQ(history[0].target, 0.8);
  EXPECT_EQ(history[0].sd, 0.02);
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

// A full history in assorted hand-made forms, as the trim must rewrite it.
std::string untidy_history() {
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

// Follows the (50X, A8) archive header layout, dated with the tests' run day.
const std::string kArchiveHeader = std::string(50, ' ') + "20010303\r\n";

// The earlier archive content is kept in front of the new batch. The trim creates no refused file.
TEST(TrimHistory, KeepsTheNewestHalfAndArchivesTheOldest) {
  test::TempLab lab;
  lab.write(kRefMatFile, untidy_history());
  // An earlier batch: older records, archived on another day.
  const std::string earlier_archive =
      std::string(50, ' ') + "20000601\r\n" + history_of(numbered(50), "20000101");
  lab.write(kArchiveFile, earlier_archive);
  const auto run = run_in(lab, [](Runtime& rt) {
    const auto history = records_of(rt);
    ASSERT_EQ(history.size(), 100u);
    rt.lock_folder();
    HistoryFile(rt).trim(history, rt.run_date_time().date);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lab.read(kRefMatFile), tidy_records(51, 100));
  EXPECT_EQ(lab.read(kArchiveFile),
            earlier_archive + kArchiveHeader + tidy_records(1, 50));
  EXPECT_FALSE(lab.exists(kRefusesFile));
}

// Lines after the hundredth are copied behind the kept half byte for byte, even when unreadable or
// misaligned. Only the unended last line gains a CRLF.
TEST(TrimHistory, LinesBeyondTheCapacityAreKeptAsTheyStand) {
  test::TempLab lab;
  const std::string beyond = "  0.8100     20010505    0.8000  0.0200 note\r\n"
                             "********     20010506    0.8000  0.0200\r\n"
                             "\r\n"
                             "  0.7900     20010507    0.8000  0.0200";
  lab.write(kRefMatFile, untidy_history() + beyond);
  const auto run = run_in(lab, [](Runtime& rt) {
    const auto history = records_of(rt);
    ASSERT_EQ(history.size(), 100u);
    rt.lock_folder();
    HistoryFile(rt).trim(history, rt.run_date_time().date);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lab.read(kRefMatFile), tidy_records(51, 100) + beyond + "\r\n");
  EXPECT_EQ(lab.read(kArchiveFile), kArchiveHeader + tidy_records(1, 50));
}

// Without the inserted CRLF, the new header would run on from the note's line.
TEST(TrimHistory, AnUnendedLastLineOfTheArchiveIsEndedFirst) {
  test::TempLab lab;
  lab.write(kRefMatFile, history_of(numbered(100)));
  lab.write(kArchiveFile, "hand-written note");
  const auto run = run_in(lab, trim_history);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lab.read(kArchiveFile),
            "hand-written note\r\n" + kArchiveHeader + history_of(numbered(50)));
}

// The trailing 0x1A is replaced by the new header. Otherwise the appended batch would stand behind
// the end of the data.
TEST(TrimHistory, AnEndMarkThatEndsTheArchiveIsWrittenOver) {
  test::TempLab lab;
  lab.write(kRefMatFile, history_of(numbered(100)));
  const std::string earlier = kArchiveHeader + tidy_records(1, 50);
  lab.write(kArchiveFile, earlier + "\x1A");
  const auto run = run_in(lab, trim_history);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lab.read(kArchiveFile),
            earlier + kArchiveHeader + history_of(numbered(50)));
}

// A directory at the archive's path makes its open fail with EISDIR (errno 21). The ADD_FAILURE
// checks that the failing call ends the run instead of returning into the lambda. Status 12, unit
// 12 is the archive, and the history keeps all 100 records.
TEST(TrimHistory, AnArchiveThatCannotBeOpenedLosesNoRecord) {
  test::TempLab lab;
  const std::string full = history_of(numbered(100));
  lab.write(kRefMatFile, full);
  std::filesystem::create_directory(lab.file(kArchiveFile));
  const auto run = run_in(lab, [](Runtime& rt) {
    trim_history(rt);
    ADD_FAILURE() << "the trim went on";
  });
  EXPECT_EQ(run.status, 12);
  EXPECT_EQ(run.error.substr(0, run.error.find('\r')),
            "An I/O error was detected (system call=open, errno=21, unit=12).");
  EXPECT_EQ(lab.read(kRefMatFile), full);
}

// Root ignores the read-only permission, so the rewrite would succeed and the test would check
// nothing. Unit 10 is the history.
TEST(TrimHistory, AHistoryThatCannotBeRewrittenKeepsItsRecords) {
  if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
  test::TempLab lab;
  const std::string full = history_of(numbered(100));
  lab.write(kRefMatFile, full);
  std::filesystem::permissions(lab.file(kRefMatFile),
                               std::filesystem::perms::owner_read);
  const auto run = run_in(lab, trim_history);
  EXPECT_EQ(run.status, 12);
  EXPECT_NE(run.error.find("unit=10)."), std::string::npos) << run.error;
  // The older half is archived, the history untouched: nothing is lost.
  EXPECT_EQ(lab.read(kRefMatFile), full);
  // The archive is written before the history is rewritten, so the failed rewrite leaves the
  // records in both files rather than in neither.
  EXPECT_EQ(lab.read(kArchiveFile), kArchiveHeader + history_of(numbered(50)));
}

// The same refusal in-process, where it binds root too: the history's
// open for writing is refused, the file opens for reading only, and the
// diagnostic names the refusal rather than a bad descriptor.
TEST(TrimHistory, AHistoryRefusedForWritingKeepsItsRecords) {
  // Two runs: the first, on a file system that fails nothing, records the calls to find the
  // history's second open. The second run fails that same call with EACCES. This relies on both
  // runs making the same calls in the same order.
  const std::string full = history_of(numbered(100));
  // Which call opens the history for the rewrite: its second open.
  std::size_t rewrite_open = 0;
  {
    test::TempLab lab;
    lab.write(kRefMatFile, full);
    test::FaultyFileSystem fs;
    run_in(lab, trim_history, {}, fs);
    int opens = 0;
    for (std::size_t i = 0; i < fs.calls().size(); ++i) {
      const auto& call = fs.calls()[i];
      if (call.function == "open" && call.file == kRefMatFile && ++opens == 2) {
        rewrite_open = i;
        break;
      }
    }
    // Without two opens, rewrite_open would stay 0 and the second run would fail an unrelated
    // call.
    ASSERT_EQ(opens, 2);
  }
  test::TempLab lab;
  lab.write(kRefMatFile, full);
  test::FaultyFileSystem fs;
  fs.fail_call(rewrite_open, EACCES);
  const auto run = run_in(lab, trim_history, {}, fs);
  EXPECT_EQ(run.status, 12);
  EXPECT_EQ(run.error.substr(0, run.error.find('\r')),
            "An I/O error was detected (system call=open, errno=13, unit=10).");
  EXPECT_EQ(lab.read(kRefMatFile), full);
  EXPECT_EQ(lab.read(kArchiveFile), kArchiveHeader + history_of(numbered(50)));
}

// A trim repeated after an earlier run of it stopped part-way: the batch
// that run appended, whole or torn, is found at the end of the archive;
// the archive ends up holding it once, whole, and nothing of it twice.
TEST(TrimHistory, ARepeatedTrimAppendsItsBatchOnce) {
  const std::string earlier =
      std::string(50, ' ') + "20000601\r\n" + history_of(numbered(50), "20000101");
  // The batch as a run of the day before appended it.
  const std::string before = std::string(50, ' ') + "20010302\r\n";
  const std::string batch = history_of(numbered(50));
  // Each history line is 44 bytes (42 characters and CRLF), so the batch is 2200 bytes. 440 bytes
  // are ten whole records, 460 add 20 bytes of the eleventh, and 2199 lack only the final '\n'. A
  // whole batch already present is not appended again, even under another day's header. A torn one
  // is cut off and rewritten behind today's header. substr(44, 100) starts at the second record,
  // so it is not taken for this batch.
  const struct {
    const char* name;
    std::string archive;   // as the earlier run left it
    std::string expected;  // after the trim
  } cases[] = {
      {"no earlier append", earlier, earlier + kArchiveHeader + batch},
      {"the whole batch, dated the day before", earlier + before + batch,
       earlier + before + batch},
      {"the whole batch, alone in the archive", before + batch,
       before + batch},
      {"the header torn", earlier + std::string(20, ' '),
       earlier + kArchiveHeader + batch},
      {"the header alone", earlier + before, earlier + kArchiveHeader + batch},
      {"ten records", earlier + before + batch.substr(0, 440),
       earlier + kArchiveHeader + batch},
      {"a record torn", earlier + before + batch.substr(0, 460),
       earlier + kArchiveHeader + batch},
      {"the last line end torn", earlier + before + batch.substr(0, 2199),
       earlier + kArchiveHeader + batch},
      {"a torn start alone in the archive", before + batch.substr(0, 100),
       kArchiveHeader + batch},
      // Not this batch: kept as it stands, the line ended first.
      {"another batch's start", earlier + before + batch.substr(44, 100),
       earlier + before + batch.substr(44, 100) + "\r\n" + kArchiveHeader +
           batch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempLab lab;
    lab.write(kRefMatFile, history_of(numbered(100)));
    lab.write(kArchiveFile, c.archive);
    const auto run = run_in(lab, trim_history);
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(lab.read(kArchiveFile), c.expected);
    // The history keeps the newest 50 records, which start at byte 50*44 = 2200.
    EXPECT_EQ(lab.read(kRefMatFile), history_of(numbered(100)).substr(50 * 44));
  }
}

// A `before` of nullopt means the refused file does not exist before the append.
struct AppendCase {
  const char* name;
  std::optional<std::string> before;
  std::string after;  // the bytes in front of the appended record
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

class AppendRecord : public testing::TestWithParam<AppendCase> {};

// The record is written in the history layout with CRLF, right after `after`.
TEST_P(AppendRecord, StartsTheRecordOnALineOfItsOwn) {
  const AppendCase& c = GetParam();
  test::TempLab lab;
  if (c.before) lab.write(kRefusesFile, *c.before);
  const auto run = run_in(lab, [](Runtime& rt) {
    rt.lock_folder();
    RefusedFile(rt).append({0.8123, "20010303", 0.8, 0.02});
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lab.read(kRefusesFile),
            c.after + "  0.8123     20010303       0.8000  0.0200\r\n");
}

// One 42-character record line in the history layout, without its line end.
const std::string kLine = "  0.7900     20010101       0.8000  0.0200";

// A lone LF counts as a line end. A lone CR does not, so CRLF is added after it. End marks
// followed only by line ends are removed together with those line ends. A mark with a record
// behind it is left in place.
INSTANTIATE_TEST_SUITE_P(
    , AppendRecord,
    testing::Values(AppendCase{"Missing", std::nullopt, ""},
                    AppendCase{"Empty", "", ""},
                    AppendCase{"EndedLine", kLine + "\r\n", kLine + "\r\n"},
                    AppendCase{"LineEndedByLfAlone", kLine + "\n", kLine + "\n"},
                    AppendCase{"UnendedLine", kLine, kLine + "\r\n"},
                    AppendCase{"UnendedLineWithCr", kLine + "\r", kLine + "\r\r\n"},
                    // The end-of-file mark of old editors, with nothing but
                    // line ends behind it, is written over: else the record
                    // would stand behind the end of the data, unread.
                    AppendCase{"EndMark", kLine + "\r\n\x1A", kLine + "\r\n"},
                    AppendCase{"EndMarkThenLineEnds", kLine + "\r\n\x1A\r\n\n",
                               kLine + "\r\n"},
                    AppendCase{"EndMarksAndLineEnds", kLine + "\r\n\x1A\r\n\x1A\x1A",
                               kLine + "\r\n"},
                    AppendCase{"EndMarkEndingALine", kLine + "\x1A\r\n", kLine + "\r\n"},
                    AppendCase{"EndMarkAlone", "\x1A", ""},
                    // Records behind the mark: the file is not taken back.
                    AppendCase{"EndMarkWithARecordBehind", "\x1A" + kLine + "\r\n",
                               "\x1A" + kLine + "\r\n"}),
    qc::test::kCaseName);

// The end mark and the CRLF after it are written over. The file then reads as 4 records ending in
// end_of_data rather than end_mark.
TEST(AppendRecordThenRead, ARecordAppendedBehindAnEndMarkIsRead) {
  test::TempLab lab;
  lab.write(kRefMatFile, history_of(numbered(3)) + "\x1A\r\n");
  const auto run = run_in(lab, [](Runtime& rt) {
    rt.lock_folder();
    HistoryFile(rt).append({0.8123, "20010303", 0.8, 0.02});
  });
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(lab.read(kRefMatFile),
            history_of(numbered(3)) + ref_line(0.8123, "20010303", 0.8, 0.02));
  const History history = read_in(lab);
  ASSERT_EQ(history.records.size(), 4u);
  EXPECT_EQ(history.records[3].result, 0.8123);
  EXPECT_EQ(history.end.stop, HistoryStop::end_of_data);
}

// The unended fourth line is ended before the new record. Otherwise the two would merge into one
// line and neither would read as written.
TEST(AppendRecordThenRead, AnUnendedLastLineStaysReadableAndSoDoesTheNewRecord) {
  test::TempLab lab;
  lab.write(kRefMatFile, history_of(numbered(3)) + kLine);
  const auto run = run_in(lab, [](Runtime& rt) {
    rt.lock_folder();
    HistoryFile(rt).append({0.8123, "20010303", 0.8, 0.02});
  });
  ASSERT_EQ(run.status, 0);
  const auto history = read_in(lab).records;
  ASSERT_EQ(history.size(), 5u);
  EXPECT_EQ(history[3].result, 0.79);
  EXPECT_EQ(history[4].result, 0.8123);
  EXPECT_EQ(history[4].date, "20010303");
}

}  // namespace
}  // namespace qc
