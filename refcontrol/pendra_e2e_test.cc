// The real pendra binary, run in temporary lab folders with its clock
// frozen by faketime.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/lab_files.h"
#include "tests/support/diagnostics.h"
#include "tests/support/lab.h"
#include "tests/support/lab_records.h"
#include "tests/support/pendra_screens.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/text.h"

namespace refcontrol {
namespace {

using qc::test::first_line;
using qc::test::history_of;
using qc::test::ref_line;

qc::test::ProcessResult run_binary(const qc::test::TempLab& lab, std::string input,
                                   std::string faketime = qc::test::kTestFaketime) {
  qc::test::ProcessOptions options = qc::test::at_test_time(lab.path(), std::move(input));
  options.faketime = std::move(faketime);
  return qc::test::run_process(QC_PENDRA_BINARY, options);
}

TEST(PendraBinary, RedirectedRunFilesTheResultWithTheRunDate) {
  qc::test::TempLab lab;
  test::prepare_whole_run(lab);
  const auto result = run_binary(lab, "0.812\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, test::whole_run_screen(false) + "\r\n");
  EXPECT_EQ(result.err, "\r\nPress Enter to Continue.\r\n");
  EXPECT_EQ(lab.read(qc::kRefMatFile),
            history_of(std::vector<double>(12, 0.8)) +
                ref_line(0.812, "20010303", 0.8, 0.02));
}

TEST(PendraBinary, OnAConsoleThePromptWaitsAndThePauseWaitsForEnter) {
  qc::test::TempLab lab;
  test::prepare_whole_run(lab);
  qc::test::PtyOptions options;
  options.folder = lab.path();
  options.faketime = qc::test::kTestFaketime;
  qc::test::PtyRun terminal(QC_PENDRA_BINARY, options);
  ASSERT_TRUE(terminal.wait_for("moins                   ?  "));
  terminal.send("0.812\n");
  ASSERT_TRUE(terminal.wait_for("Press Enter to Continue.\r\n"));
  // Filed before the pause, which waits for its line.
  EXPECT_FALSE(terminal.wait_more(std::chrono::milliseconds(200)));
  EXPECT_EQ(lab.read(qc::kRefMatFile),
            history_of(std::vector<double>(12, 0.8)) +
                ref_line(0.812, "20010303", 0.8, 0.02));
  terminal.send("\n");
  EXPECT_EQ(terminal.wait_exit(), 0);
  EXPECT_EQ(terminal.output(),
            test::whole_run_screen(true) + "\r\n\r\nPress Enter to Continue.\r\n");
}

TEST(PendraBinary, MissingTargetFileEndsTheRunAndFilesNothing) {
  qc::test::TempLab lab;
  const std::string history = history_of(std::vector<double>(12, 0.8));
  lab.write(qc::kRefMatFile, history);
  const auto result = run_binary(lab, "0.812\n");
  EXPECT_EQ(result.exit_status, 12);
  EXPECT_EQ(first_line(result.err),
            "An endfile record was detected in a READ statement (unit=11).");
  EXPECT_EQ(lab.read(qc::kCiblesFile), "");
  EXPECT_EQ(lab.read(qc::kRefMatFile), history);
  EXPECT_EQ(lab.files(),
            (std::vector<std::string>{qc::kCiblesFile, qc::kRefMatFile}));
}

TEST(PendraBinary, AnArchiveThatCannotBeWrittenLosesNoRecord) {
  qc::test::TempLab lab;
  const std::string history = history_of(qc::test::numbered(100));
  lab.write(qc::kRefMatFile, history);
  lab.write(qc::kCiblesFile, "   0.55000   0.05000   20010101  \r\n");
  // The archive may not grow past this size: the batch fails halfway.
  const std::string earlier = std::string(3998, 'x') + "\r\n";
  lab.write(qc::kArchiveFile, earlier);
  qc::test::ProcessOptions options = qc::test::at_test_time(lab.path(), "0.55\n");
  options.file_size_limit = 4600;
  const auto result = run_process(QC_PENDRA_BINARY, options);
  EXPECT_EQ(result.exit_status, 12);
  EXPECT_EQ(first_line(result.err),
            "An I/O error was detected (system call=write, errno=27, unit=12).");
  EXPECT_EQ(lab.read(qc::kRefMatFile), history);
  // Nothing of the batch stays in the archive: it goes in whole or not at
  // all.
  EXPECT_EQ(lab.read(qc::kArchiveFile), earlier);
}

// Only a number the operator typed is filed. A decimal comma, or an answer
// that gives no value, ends the run with the invalid-character diagnostic
// at the comma or slash before anything is filed, with a history too short
// for the rules (where a 0 would be accepted as its own target) as with a
// longer one; the files stay as they were, byte for byte. Other separators
// after the number file the number typed.
TEST(PendraBinary, OnlyATypedNumberIsFiled) {
  struct Refused {
    const char* typed;
    const char* record;  // the record shown, with the refused character at
    int position;        // this position
  };
  const Refused refused[] = {
      {"0,812\n", "0,812", 1},
      {"  0,812 g/kg\n", "  0,812 g/kg", 3},
      {"0.812,5\n", "0.812,5", 5},
      {"/\n", "/", 0},
      {",\n", ",", 0},
      {"\n   \n,0.812\n", ",0.812", 0},
  };
  for (const std::size_t count : {3, 12}) {
    for (const Refused& c : refused) {
      qc::test::TempLab lab;
      lab.write(qc::kRefMatFile, history_of(std::vector<double>(count, 0.8)));
      lab.write(qc::kCiblesFile, qc::test::kFixedTarget);
      lab.write(qc::kRefusesFile, ref_line(0.9, "20010302", 0.8, 0.02));
      lab.write(qc::kArchiveFile, "");
      const qc::test::Files before = qc::test::regular_files(lab);
      const auto result = run_binary(lab, c.typed);
      EXPECT_EQ(result.exit_status, 4) << c.typed;
      EXPECT_TRUE(qc::test::diagnostic_is(
          result.err,
          {qc::test::invalid_character(c.record[c.position]),
           "(the relative position causing an error in a record = " +
               std::to_string(c.position) + ")",
           c.record, std::string(c.position, ' ') + "?"}))
          << c.typed;
      EXPECT_EQ(qc::test::regular_files(lab), before) << c.typed;
    }
  }

  const char* const accepted[] = {"0.812,\n", "0.812  (g/kg)\n",
                                  "0.812, 0.9\n", "0.812 ,9\n",
                                  "\n0.812/\n"};
  for (const char* typed : accepted) {
    qc::test::TempLab lab;
    test::prepare_whole_run(lab);
    const auto result = run_binary(lab, typed);
    EXPECT_EQ(result.exit_status, 0) << typed << result.err;
    EXPECT_EQ(lab.read(qc::kRefMatFile),
              history_of(std::vector<double>(12, 0.8)) +
                  ref_line(0.812, "20010303", 0.8, 0.02))
        << typed;
  }
}

std::string run_day(int day_index) {
  using namespace std::chrono;
  const year_month_day date{sys_days{2001y / January / 1} + days{day_index}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// A hundred and one working days from an empty history: the first ten
// results are their own targets, the hundredth fills the history, and the
// next run archives the oldest fifty before filing its own.
TEST(PendraBinary, AHundredAndOneDaysGoThroughATrim) {
  qc::test::TempLab lab;
  lab.write(qc::kCiblesFile, "   0.80000   0.02000   20001231  \r\n");
  std::vector<std::string> filed;
  for (int k = 1; k <= 101; ++k) {
    const std::string date = run_day(k - 1);
    const double value = 0.8 + ((k % 7) - 3) / 1000.0;
    char typed[16];
    std::snprintf(typed, sizeof typed, "%.3f\n", value);
    const std::string faketime =
        date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) + " 09:00:00";
    const auto result = run_binary(lab, typed, faketime);
    ASSERT_EQ(result.exit_status, 0) << "run " << k << ": " << result.err;
    char count[8];
    std::snprintf(count, sizeof count, "%3d", k - 1);
    ASSERT_EQ(first_line(result.out),
              std::string("     Nombre de valeurs de r\x82" "f\x82rence en m\x82moire : ") + count)
        << "run " << k;
    filed.push_back(ref_line(value, date, k <= 10 ? value : 0.8, 0.02));
  }
  std::string newest, oldest;
  for (int k = 51; k <= 101; ++k) newest += filed[k - 1];
  for (int k = 1; k <= 50; ++k) oldest += filed[k - 1];
  EXPECT_EQ(lab.read(qc::kRefMatFile), newest);
  EXPECT_EQ(lab.read(qc::kArchiveFile),
            std::string(50, ' ') + run_day(100) + "\r\n" + oldest);
  EXPECT_FALSE(lab.exists(qc::kRefusesFile));
}

}  // namespace
}  // namespace refcontrol
