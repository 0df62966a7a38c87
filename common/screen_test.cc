/*
 * Tests how ScreenWriter turns write operations into screen bytes: column 1 goes through
 * control_sequence, the line end of each operation's last record is held back, and every LF goes
 * out as CR LF. Most cases run on both a console and a redirected screen, because blank and '+' in
 * column 1 give "\r" on a console but nothing when redirected.
 */
#include "common/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

using Op = std::vector<std::string>;

// Sends the write operations in order to a screen that is a console or not;
// gives the bytes that reached it.
std::string screen_bytes(const std::vector<Op>& ops, bool console,
                         bool* pending_after = nullptr) {
  // The third argument is the `console` flag, so one helper covers both kinds of screen.
  MemoryConsole io("", false, console, false);
  ScreenWriter screen(io);
  for (const Op& op : ops) EXPECT_EQ(screen.write_operation(op), 0);
  if (pending_after) *pending_after = screen.line_end_pending();
  return io.screen();
}

TEST(ScreenControl, TableOfColumnOne) {
  // column 1, then the bytes with a line end pending, not pending on a
  // console, not pending on a redirected screen.
  const struct {
    char column1;
    const char* pending;
    const char* console;
    const char* redirected;
  } table[] = {
      {' ', "\n", "\r", ""},
      {'0', "\n\n", "\n", "\n"},
      {'1', "\n\f", "\f", "\f"},
      {'+', "\r", "\r", ""},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string("column 1 '") + row.column1 + "'");
    EXPECT_EQ(control_sequence(row.column1, true, true),
              row.pending);
    EXPECT_EQ(control_sequence(row.column1, true, false),
              row.pending);
    EXPECT_EQ(control_sequence(row.column1, false, true),
              row.console);
    EXPECT_EQ(control_sequence(row.column1, false, false),
              row.redirected);
    // The same through whole write operations: a first record, and a
    // record after a write operation left its line end pending.
    const std::string record = std::string(1, row.column1) + "text";
    // For '0' on a console, "\n" becomes "\r\n" before "text"; for ' ' it is a bare "\r".
    EXPECT_EQ(screen_bytes({{record}}, true), with_crlf(row.console) + "text");
    EXPECT_EQ(screen_bytes({{record}}, false),
              with_crlf(row.redirected) + "text");
    // The first operation leaves its line end pending, so the record gets the pending sequence:
    // for ' ', "a" then "\r\n" then "text".
    EXPECT_EQ(screen_bytes({{" a"}, {record}}, false),
              "a" + with_crlf(row.pending) + "text");
  }
}

// `console` and `redirected` are the expected bytes; `pending_after` is checked on the console run
// only.
struct ScreenCase {
  const char* name;
  std::vector<Op> ops;
  std::string console;
  std::string redirected;
  bool pending_after;
};

TEST(ScreenRecords, WriteOperations) {
  const ScreenCase cases[] = {
      {"prompt holds its line end", {{" Prompt :"}}, "\rPrompt :",
       "Prompt :", true},
      {"next output ends the prompt's line",
       {{" Prompt :"}, {" Next"}},
       "\rPrompt :\r\nNext",
       "Prompt :\r\nNext",
       true},
      {"records ended by / get their line end",
       {{" a", " b", " c"}},
       "\ra\r\n\rb\r\n\rc",
       "a\r\nb\r\nc",
       true},
      {"empty free-form line first: one blank", {{" "}}, " ", " ", true},
      {"empty free-form line after output",
       {{" a"}, {" "}, {" "}},
       "\ra\r\n\r\n",
       "a\r\n\r\n",
       true},
      {"empty record last: nothing, line end pending", {{""}}, "", "", true},
      {"empty record last keeps one pending line end",
       {{" a"}, {""}, {" b"}},
       "\ra\r\nb",
       "a\r\nb",
       true},
      {"empty records ended by / after a pending line end",
       {{" a"}, {"", "", ""}},
       "\ra\r\n\r\n\r\n",
       "a\r\n\r\n\r\n",
       true},
      {"column 1 only, inside an operation",
       {{" ", " x"}},
       " \r\n\rx",
       " \r\nx",
       true},
      {"an operation that composes nothing changes nothing",
       {{" a"}, {}},
       "\ra",
       "a",
       true},
  };
  // Each case builds a fresh writer per run, so no pending line end carries over between the
  // console and redirected runs.
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool pending = false;
    EXPECT_EQ(screen_bytes(c.ops, true, &pending), c.console);
    EXPECT_EQ(pending, c.pending_after);
    EXPECT_EQ(screen_bytes(c.ops, false), c.redirected);
  }
}

// The prompt's pending line end is added before the first empty record (two line ends). Records 2
// to 25 add one each, and the last leaves one pending, which the menu's blank column 1 sends. That
// makes 2 + 24 + 1 = 27 line ends after the prompt.
TEST(ScreenRecords, TwentySixEmptyLinesClearTheScreen) {
  // The clearing layout (25(/)) composes 26 empty records.
  const Op clear(26, "");
  MemoryConsole io("", false, true, false);
  ScreenWriter screen(io);
  screen.write_operation(Op{" Choix :"});
  screen.write_operation(clear);
  screen.write_operation(Op{" Menu"});
  // The prompt's line is ended, then 26 empty lines, then the menu.
  std::string expected = "\rChoix :\r\n";
  for (int i = 0; i < 26; ++i) expected += "\r\n";
  EXPECT_EQ(io.screen(), expected + "Menu");
}

TEST(ScreenRecords, SendPendingOnlyOnce) {
  MemoryConsole io("", false, false, false);
  ScreenWriter screen(io);
  // With nothing pending, send_pending writes nothing and returns 0.
  EXPECT_EQ(screen.send_pending(), 0);
  EXPECT_EQ(io.screen(), "");
  screen.write_operation(Op{" a"});
  screen.send_pending();
  // The first call cleared the flag, so this call adds no second line end.
  screen.send_pending();
  EXPECT_EQ(io.screen(), "a\r\n");
  EXPECT_FALSE(screen.line_end_pending());
}

TEST(ScreenRecords, EveryLineFeedGoesOutAsCrLf) {
  EXPECT_EQ(with_crlf("a\nb\n\n"), "a\r\nb\r\n\r\n");
  // Only LF is rewritten; CR and form feed pass through unchanged.
  EXPECT_EQ(with_crlf("\r\f"), "\r\f");
}

}  // namespace
}  // namespace qc
