/*
 * Tests the diagnostic texts: `sentence_case` on the three kept words and their near misses, the
 * first lines and levels of each read status, the marked record of an invalid character, the file
 * and console I/O lines, and `procedure_name` on a range of signature shapes. The location line is
 * checked once against a known function and otherwise stripped by the `lines_of` helper.
 */
#include "common/diagnostic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

// The cases cover a kept word in first place, words that only contain a kept word, a kept word
// followed by '-', a non-ASCII byte passed through unchanged, and the empty string.
TEST(SentenceCase, KeepsOnlyTheThreeWordsInCapitals) {
  const struct {
    const char* stored;
    const char* printed;
  } cases[] = {
      {"AN ENDFILE RECORD WAS DETECTED IN A READ STATEMENT (UNIT=5).",
       "An endfile record was detected in a READ statement (unit=5)."},
      {"AN I/O ERROR WAS DETECTED (SYSTEM CALL=OPEN, ERRNO=2, UNIT=10).",
       "An I/O error was detected (system call=open, errno=2, unit=10)."},
      {"A LIST-DIRECTED INPUT DATA ITEM", "A LIST-DIRECTED input data item"},
      {"READ FIRST", "READ first"},
      {"READING, UNREAD, READS, READ-ONLY", "Reading, unread, reads, READ-only"},
      {"X I/OX LIST-DIRECTEDLY", "X i/ox list-directedly"},
      {"NUMBER (1.5E+9999)IS", "Number (1.5e+9999)is"},
      {"CHARACTER \x82 A", "Character \x82 a"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sentence_case(c.stored), c.printed) << c.stored;
  }
}

// Returns every line but the last, because the last line holds the caller's location and differs
// from call to call.
std::vector<std::string> lines_of(int unit, int status, std::string insert,
                                  std::string record = {}, int position = 0) {
  ReadResult result;
  result.status = status;
  result.insert = std::move(insert);
  result.record = std::move(record);
  result.position = position;
  std::vector<std::string> lines =
      read_diagnostic(unit, result, std::source_location::current()).lines;
  lines.pop_back();  // the location line, tested on its own
  return lines;
}

// Each of these statuses yields exactly two lines, the message and the location. The expected
// levels are 12 for end of file, 8 for out of range and 4 for a quoted item.
TEST(ReadDiagnostic, FirstLinesAndLevels) {
  const struct {
    int unit;
    int status;
    const char* insert;
    const char* line;
    int level;
  } cases[] = {
      {5, kEndOfFile, "",
       "An endfile record was detected in a READ statement (unit=5).", 12},
      {11, kRealOutOfRange, "1E5000",
       "Real number (1e5000)is out of range (unit=11).", 8},
      {5, kIntegerOutOfRange, "99999999999",
       "Integer*1, integer*2 or integer*4 number (99999999999)is out of range "
       "(unit=5).",
       8},
      {5, kQuotedForNumber, "",
       "A LIST-DIRECTED input data item for a non-character list item is a "
       "character constant (unit=5).",
       4},
  };
  for (const auto& c : cases) {
    ReadResult result;
    result.status = c.status;
    result.insert = c.insert;
    Diagnostic d =
        read_diagnostic(c.unit, result, std::source_location::current());
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0], c.line);
    EXPECT_EQ(d.level, c.level);
  }
}

// The second case shows the insert lowered by the case rule while the record line keeps its
// capital X.
TEST(ReadDiagnostic, InvalidCharacterShowsTheRecordAndMarksIt) {
  EXPECT_EQ(lines_of(5, kInvalidCharacter, "a", "0.80abc ", 4),
            (std::vector<std::string>{
                "Invalid decimal character a was detected (unit=5).",
                "(the relative position causing an error in a record = 4)",
                "0.80abc ", "    ?"}));
  // The insert follows the message's case rule; the record stays as typed.
  EXPECT_EQ(lines_of(10, kInvalidCharacter, "X", "X", 0),
            (std::vector<std::string>{
                "Invalid decimal character x was detected (unit=10).",
                "(the relative position causing an error in a record = 0)",
                "X", "?"}));
  // A result with only the status set still gets level 4.
  ReadResult result;
  result.status = kInvalidCharacter;
  EXPECT_EQ(read_diagnostic(5, result, std::source_location::current()).level,
            4);
}

TEST(IoDiagnostic, FileAndConsoleForms) {
  Diagnostic file = io_diagnostic(12, "open", 21, std::source_location::current());
  EXPECT_EQ(file.lines.at(0),
            "An I/O error was detected (system call=open, errno=21, unit=12).");
  EXPECT_EQ(file.level, 12);
  Diagnostic screen =
      console_io_diagnostic(6, "write", std::source_location::current());
  EXPECT_EQ(screen.lines.at(0),
            "An I/O error was detected (stream operation=write, unit=6).");
  EXPECT_EQ(screen.level, 12);
}

// Covers a qualified name, a plain name, a lambda's enclosing function, an anonymous namespace, a
// template return type with its own parentheses, a function template, and a nested template return
// type with a trailing const.
TEST(ProcedureName, BareNameFromTheSignature) {
  const struct {
    const char* signature;
    const char* name;
  } cases[] = {
      {"void morsk::run(qc::Runtime&)", "run"},
      {"int main()", "main"},
      {"void cor_reg(int, double*)", "cor_reg"},
      {"morsk::run(qc::Runtime&)::<lambda(int)>", "run"},
      {"void {anonymous}::mono_sort(std::span<double>)", "mono_sort"},
      {"std::function<void(int)> ns::make(int)", "make"},
      {"void ns::pick<T>(T) [with T = int]", "pick"},
      {"std::map<int, std::vector<int> > ns::Table::build() const", "build"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(procedure_name(c.signature), c.name) << c.signature;
  }
}

// A named function is needed so that `function_name()` yields a signature whose bare name is known
// in advance.
std::source_location where_am_i() { return std::source_location::current(); }

TEST(LocationLine, NamesTheLineAndTheProcedure) {
  const std::source_location here = where_am_i();
  EXPECT_EQ(location_line(here), " Error occurs at or near line " +
                                     std::to_string(here.line()) +
                                     " of where_am_i");
  Diagnostic d = io_diagnostic(10, "open", 2, here);
  // The location line is the last line of the diagnostic.
  EXPECT_EQ(d.lines.back(), location_line(here));
}

}  // namespace
}  // namespace qc
