/*
 * Tests the chart program against a recording graphics layer and a temporary lab directory, so no
 * display is needed. Full runs go through run_program, which yields the exit status and the
 * console text. read_from calls read_chart_data alone. The recording layer's queued messages, call
 * log, boxes and display list are what the tests inspect.
 */
#include "chart/ravlin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "chart/recording_graphics.h"
#include "common/console.h"
#include "common/runtime.h"
#include "tests/support/case_name.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/lab.h"

namespace chart {
namespace {

using test::RecordingGraphics;

// Rounds an expected value to float, as the data stores it: f(0.703) is the float nearest 0.703.
float f(double value) { return static_cast<float>(value); }

// One history line: result and target in their columns, date between.
std::string record(double result, double target, double sd = 0.02) {
  // 64 bytes hold the 44-character line: record(0.79, 0.8) gives "  0.7900     20010303
  // 0.8000  0.0200\r\n".
  char line[64];
  std::snprintf(line, sizeof line, "%8.4f     20010303     %8.4f%8.4f\r\n",
                result, target, sd);
  return line;
}

// A message as wmessage fills it for the window, carrying only value1.
WindowMessage event(std::int32_t value1) {
  WindowMessage message;
  message.window = 1;
  message.value1 = value1;
  return message;
}

// Returns the run's exit status; the console collects what would reach the screen and the error
// stream.
int run_chart(const qc::test::TempLab& lab, RecordingGraphics& graphics,
              qc::MemoryConsole& console) {
  qc::Runtime runtime(console, qc::test::fixed_clock(qc::test::kTestReading),
                      lab.path());
  return qc::run_program(runtime, [&graphics](qc::Runtime& rt) { run(rt, graphics); });
}

ChartData read_from(const qc::test::TempLab& lab) {
  qc::MemoryConsole console;
  qc::Runtime runtime(console, qc::test::fixed_clock(qc::test::kTestReading),
                      lab.path());
  return read_chart_data(runtime);
}

// The chart takes no lock and may be opened at any moment, also while
// pendra trims the history or tulvet replaces the target: it only reads.
// The new version a writer is busy with stays where it is, and no call
// that could change a file is made.
TEST(Ravlin, ReadsWithoutDisturbingAWriter) {
  // Both real files hold one valid line, so the read gets one history record while the busy files
  // sit beside them.
  qc::test::TempLab lab;
  lab.write(qc::kRefMatFile, "  0.8000     20010301       0.8000  0.0200\r\n");
  lab.write(qc::kCiblesFile, "   0.80000   0.02000   20010301  \r\n");
  const std::vector<std::string> busy = {"Ref_mat.txt.new.AbCdEf",
                                         "Cibles.txt.new.AbCdEf"};
  for (const std::string& name : busy) lab.write(name, "being written");
  qc::test::FaultyFileSystem fs;
  qc::MemoryConsole console;
  qc::Runtime runtime(console, qc::test::fixed_clock(qc::test::kTestReading),
                      lab.path(), fs);
  EXPECT_EQ(read_chart_data(runtime).history_count, 1);
  for (const std::string& name : busy) EXPECT_TRUE(lab.exists(name)) << name;
  EXPECT_TRUE(qc::test::only_reads(fs));
}

TEST(Ravlin, DrawsOnceThenIgnoresEveryEventButTheExitCommand) {
  qc::test::TempLab lab;
  const std::string targets = "   0.80000   0.02000   20010303  \r\n";
  const std::string history = record(0.79, 0.8) + record(0.81, 0.8) + record(0.805, 0.8);
  lab.write("Cibles.txt", targets);
  lab.write("Ref_mat.txt", history);
  RecordingGraphics graphics;
  // None of these seven has value1 equal to kExitCommand: 30001 is the menu id, not its command,
  // and -1 is what a close request carries.
  for (const std::int32_t value : {97, 1, 3, -1, 1280, 1000, 30001}) {
    graphics.events.push_back(event(value));  // keys, clicks, close, repaint, ...
  }
  // wait_for_exit stops at this eighth message, so the one after it stays queued.
  graphics.events.push_back(event(kExitCommand));
  graphics.events.push_back(event(97));  // never read

  qc::MemoryConsole console;
  EXPECT_EQ(run_chart(lab, graphics, console), 0);
  EXPECT_EQ(console.screen(), "");
  EXPECT_EQ(console.error(), "");
  EXPECT_EQ(graphics.events.size(), 1u);

  std::vector<std::string> expected_calls = {"winitialise(\" \")", "windowopen"};
  // Eight waits, for the seven ignored messages and the exit command; no other window call follows
  // the open.
  expected_calls.insert(expected_calls.end(), 8, "wmessage");
  EXPECT_EQ(graphics.window_calls, expected_calls);
  // The chart is drawn whole before the wait, and never again.
  ASSERT_FALSE(graphics.drawn_at_wait.empty());
  // drawn_at_wait holds the display-list size seen at each wait. More than 300 entries at the
  // first wait shows the chart was drawn before it, and equal sizes show nothing was added while
  // waiting.
  EXPECT_GT(graphics.drawn_at_wait.front(), 300u);
  for (const std::size_t size : graphics.drawn_at_wait) {
    EXPECT_EQ(size, graphics.display_list().size());
  }
  // Nothing is written to the files.
  EXPECT_EQ(lab.read("Cibles.txt"), targets);
  EXPECT_EQ(lab.read("Ref_mat.txt"), history);
}

TEST(Ravlin, WindowStyleAsksForAMaximisedWindowWithTheMenuAndTitle) {
  const WindowStyle style = window_style();
  EXPECT_EQ(style.flags, 8);
  EXPECT_EQ(style.x, -1);
  EXPECT_EQ(style.y, -1);
  EXPECT_EQ(style.width, 0);
  EXPECT_EQ(style.height, 0);
  EXPECT_EQ(style.menu_id, 30001);
  // Each accented letter is one byte here, so the 24 blanks, 32 title bytes and 24 blanks make 80.
  EXPECT_EQ(style.title, std::string(24, ' ') +
                             "Contr\xF4le de qualit\xE9 inter-s\xE9ries" +
                             std::string(24, ' '));
  EXPECT_EQ(style.title.size(), 80u);

  const MenuResource menu = chart_menu();
  EXPECT_EQ(menu.id, style.menu_id);
  EXPECT_EQ(menu.item_text, "    Pour terminer cliquer sur  :  [EXIT]");
  EXPECT_EQ(menu.command, 40003);
}

// One reading case: the file contents, or nullopt to leave a file out, and the values expected.
struct ReadCase {
  const char* name;
  std::optional<std::string> targets;  // nullopt: no "Cibles.txt"
  std::optional<std::string> history;  // nullopt: no "Ref_mat.txt"
  float cible, e;
  int history_count;
  float newest;  // history entry history_count, when there is one
};

class Reading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reading, TakesWhatCanBeReadAndGoesOn) {
  const ReadCase& c = GetParam();
  qc::test::TempLab lab;
  if (c.targets) lab.write("Cibles.txt", *c.targets);
  if (c.history) lab.write("Ref_mat.txt", *c.history);
  const ChartData data = read_from(lab);
  EXPECT_EQ(data.cible, c.cible);
  EXPECT_EQ(data.e, c.e);
  // The scale is computed in double and rounded once to float, as read_chart_data does with wide
  // and single.
  EXPECT_EQ(data.y_min, f(double{c.cible} - 5.0 * double{c.e}));
  EXPECT_EQ(data.y_max, f(double{c.cible} + 5.0 * double{c.e}));
  ASSERT_EQ(data.history_count, c.history_count);
  if (c.history_count > 0) {
    EXPECT_EQ(data.history[c.history_count - 1], c.newest);
  }
  // Missing files are left behind, empty.
  EXPECT_TRUE(lab.exists("Cibles.txt"));
  EXPECT_TRUE(lab.exists("Ref_mat.txt"));
}

// Builds count records with results 0.701, 0.702 and so on. Every target is 0.75 except the last,
// which is last_target, so only a sliding target picks it up.
std::string records(int count, double last_target) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += record(0.7 + 0.001 * i, i == count ? last_target : 0.75);
  }
  return text;
}

// The result cannot be read, so the record's target of 0.9 must not become the sliding target.
const std::string kAsterisks = "********     20010303       0.9000  0.0200\r\n";
// The result can be read but the target cannot, so the whole record is dropped.
const std::string kBadTarget = "  0.8500     20010303     ********  0.0200\r\n";

// Fixed keeps 0.8 even though the last record's target is 0.9, while the -1 marker takes that
// target: records(3, 0.8) ends with target 0.8 and newest result 0.703. Minus zero is no marker,
// and -0.0 compares equal to 0.0f. A bad deviation keeps the target read before it. An empty
// history line counts as a record with result 0. HundredRecords ends with result 0.7 + 0.1 = 0.8,
// and a hundred-and-first record is dropped.
INSTANTIATE_TEST_SUITE_P(
    Ravlin, Reading,
    ::testing::Values(
        ReadCase{"NoFiles", std::nullopt, std::nullopt, 0.0f, 0.0f, 0, 0.0f},
        ReadCase{"Fixed", "   0.80000   0.02000   20010303  \r\n", records(3, 0.9),
                 0.8f, 0.02f, 3, f(0.703)},
        ReadCase{"SlidingTakesTheLastRecordsTarget", "  -1.00000   0.02000   20010303  \r\n",
                 records(3, 0.8), 0.8f, 0.02f, 3, f(0.703)},
        ReadCase{"SlidingWithEmptyHistory", "  -1.00000   0.02000   20010303  \r\n", "",
                 0.0f, 0.02f, 0, 0.0f},
        ReadCase{"MinusZeroIsNoSlidingMarker", "  -0.00000   0.02000\r\n", records(2, 0.8),
                 0.0f, 0.02f, 2, f(0.702)},
        ReadCase{"OnlyTheTargetField", "   0.80000", "", 0.8f, 0.0f, 0, 0.0f},
        ReadCase{"BadDeviationKeepsTheTarget", "   0.80000   0.0x000\r\n", "", 0.8f, 0.0f, 0, 0.0f},
        ReadCase{"BadTargetLeavesBothZero", "   0.8x000   0.02000\r\n", "", 0.0f, 0.0f, 0, 0.0f},
        ReadCase{"OnlyTheFirstLine", "   0.80000   0.02000\r\n   0.90000   0.03000\r\n", "",
                 0.8f, 0.02f, 0, 0.0f},
        ReadCase{"EmptyHistoryLineCounts", "   0.80000   0.02000\r\n",
                 record(0.79, 0.8) + "\r\n", 0.8f, 0.02f, 2, 0.0f},
        ReadCase{"LastLineWithoutLineEndCounts", "   0.80000   0.02000\r\n",
                 record(0.79, 0.8) + "  0.8100     20010303       0.8000  0.0200",
                 0.8f, 0.02f, 2, f(0.81)},
        ReadCase{"UnreadableResultEndsTheHistory", "  -1.00000   0.02000\r\n",
                 records(2, 0.77) + kAsterisks + record(0.8, 0.99), 0.77f, 0.02f, 2, f(0.702)},
        ReadCase{"UnreadableTargetEndsTheHistory", "  -1.00000   0.02000\r\n",
                 records(2, 0.77) + kBadTarget + record(0.8, 0.99), 0.77f, 0.02f, 2, f(0.702)},
        ReadCase{"HundredRecords", "  -1.00000   0.02000\r\n", records(100, 0.81),
                 0.81f, 0.02f, 100, f(0.8)},
        ReadCase{"OnlyTheFirstHundredRecords", "  -1.00000   0.02000\r\n",
                 records(100, 0.81) + record(0.9, 0.99), 0.81f, 0.02f, 100, f(0.8)}),
    qc::test::kCaseName);

TEST(Ravlin, FatalFailureShowsItsLinesInOneBoxOrOnTheErrorStreamWithoutDisplay) {
  for (const bool display : {true, false}) {
    qc::test::TempLab lab;
    // A directory where the file should be makes opening it fail before any window call.
    std::filesystem::create_directory(lab.file("Cibles.txt"));  // cannot be opened
    RecordingGraphics graphics;
    graphics.display = display;
    qc::MemoryConsole console;
    EXPECT_EQ(run_chart(lab, graphics, console), 12);
    EXPECT_TRUE(graphics.window_calls.empty());
    const std::string first = "An I/O error was detected (system call=open";
    // With a display, every line of the failure goes into one information box and nothing reaches
    // the error stream; without one, the lines start the error stream.
    if (display) {
      ASSERT_EQ(graphics.boxes.size(), 1u);
      EXPECT_EQ(graphics.boxes[0].icon, BoxIcon::information);
      ASSERT_GE(graphics.boxes[0].lines.size(), 2u);
      EXPECT_EQ(graphics.boxes[0].lines[0].rfind(first, 0), 0u) << graphics.boxes[0].lines[0];
      EXPECT_EQ(console.error(), "");
    } else {
      EXPECT_TRUE(graphics.boxes.empty());
      EXPECT_EQ(console.error().rfind(first, 0), 0u) << console.error();
    }
    EXPECT_EQ(console.screen(), "");
  }
}

TEST(Ravlin, WindowThatCannotBeMadeEndsWithStatusTwelveNotAsSuccess) {
  for (const bool display : {true, false}) {
    qc::test::TempLab lab;
    RecordingGraphics graphics;
    graphics.display = display;
    // windowopen reports failure, so window_failed ends the run before anything is drawn.
    graphics.window_opens = false;
    qc::MemoryConsole console;
    EXPECT_EQ(run_chart(lab, graphics, console), 12);
    EXPECT_TRUE(graphics.display_list().empty());
    const std::string text = "Failed to create window - aborting.";
    // This box uses the stop icon and its own caption, unlike the diagnostic box in the
    // fatal-failure test.
    if (display) {
      ASSERT_EQ(graphics.boxes.size(), 1u);
      EXPECT_EQ(graphics.boxes[0].lines, std::vector<std::string>{text});
      EXPECT_EQ(graphics.boxes[0].icon, BoxIcon::stop);
      EXPECT_EQ(graphics.boxes[0].caption, "Graphics Window");
      EXPECT_EQ(console.error(), "");
    } else {
      EXPECT_TRUE(graphics.boxes.empty());
      EXPECT_EQ(console.error().rfind(text, 0), 0u) << console.error();
    }
  }
}

}  // namespace
}  // namespace chart
