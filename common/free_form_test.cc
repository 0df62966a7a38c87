/*
 * Checks free_form_read, which fills a list of typed item pointers from the records of a TestLines
 * source, and free_form_value_text. Each case seeds its items with a kept value and runs one read.
 * It then compares the status, which values were set or left, how many records were taken and, on
 * a failure, the quoted text, its position and its record. Repeated reads on one source show that
 * each read starts on a fresh record, and FreeFormRules turn on the refusals wanted by a prompt
 * for one typed number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/free_form.h"
#include "tests/support/test_lines.h"

namespace qc {
namespace {

// No input below contains -7, so finding it after a read shows that the item was left alone.
constexpr double kKept = -7;  // what an item held before the read

struct Case {
  std::vector<std::string> lines;
  std::vector<double> expected;  // kKept: unchanged
  // Blank lines are passed over but still counted, and values beyond the last item are dropped
  // along with their record, so "5*0.5" followed by "9" takes one record.
  std::size_t records_taken;
};

TEST(FreeFormRead, SeparatorsNullValuesAndRepeats) {
  // A comma next to a value only separates it, even across a record end: "1," then "2" gives no
  // null, but "1," then ",3" does. Two commas, or a leading one, leave an item unchanged; a bare
  // "2*" leaves two; a slash ends the read. D, d and q mark exponents as E does, and a sign after
  // the digits starts one, so "-1.5-3" is -1.5e-3.
  const Case cases[] = {
      {{"0.801 0.799 0.8 0.81"}, {0.801, 0.799, 0.8, 0.81}, 1},
      {{"0.801,0.799 , 0.8\t0.81"}, {0.801, 0.799, 0.8, 0.81}, 1},
      {{"1", "2", "3", "4"}, {1, 2, 3, 4}, 4},
      {{"1 2", "", "   ", "3 4 5 6"}, {1, 2, 3, 4}, 4},
      {{"1,", "2", ",3", "4"}, {1, 2, 3, 4}, 4},
      {{"1,,3 4"}, {1, kKept, 3, 4}, 1},
      {{",2 3 4"}, {kKept, 2, 3, 4}, 1},
      {{"", " , 2 3 4"}, {kKept, 2, 3, 4}, 2},
      {{"1,", ",3 4"}, {1, kKept, 3, 4}, 2},
      {{"1 2 /", "3 4"}, {1, 2, kKept, kKept}, 1},
      {{"1 2/3 4"}, {1, 2, kKept, kKept}, 1},
      {{"/"}, {kKept, kKept, kKept, kKept}, 1},
      {{"3*0.5 7"}, {0.5, 0.5, 0.5, 7}, 1},
      {{"5*0.5", "9"}, {0.5, 0.5, 0.5, 0.5}, 1},
      {{"2* 3 4"}, {kKept, kKept, 3, 4}, 1},
      {{"1 2*,4"}, {1, kKept, kKept, 4}, 1},
      {{"5 .8 8E-1 8d-1"}, {5, 0.8, 0.8, 0.8}, 1},
      {{"-1.5-3 +2.5D+1 1q2 12"}, {-1.5e-3, 25, 100, 12}, 1},
      {{"inf -NaN 0,801 9"}, {INFINITY, -NAN, 0, 801}, 1},
  };
  for (const Case& c : cases) {
    std::vector<double> v(4, kKept);
    TestLines lines(c.lines);
    // The items point into v, which is never resized, so the pointers stay valid for the whole
    // read.
    const std::vector<InItem> items{&v[0], &v[1], &v[2], &v[3]};
    const ReadResult r = free_form_read(lines, items);
    EXPECT_EQ(r.status, kReadOk) << c.lines[0];
    for (std::size_t k = 0; k < 4; ++k) {
      // NaN never equals itself, so EXPECT_EQ cannot match it; the -NaN case instead needs a NaN
      // with its sign bit set.
      if (std::isnan(c.expected[k])) {
        EXPECT_TRUE(std::isnan(v[k]) && std::signbit(v[k])) << c.lines[0];
      } else {
        EXPECT_EQ(v[k], c.expected[k]) << c.lines[0] << " item " << k;
      }
    }
    EXPECT_EQ(lines.taken(), c.records_taken) << c.lines[0];
  }
}

TEST(FreeFormRead, EachReadBeginsWithANewRecord) {
  double x = kKept;
  // Each read drops whatever is left of the record before it, so a single item takes only the
  // first value of each line.
  TestLines lines({"0,02", "1,,3", "5 6", "7"});
  EXPECT_EQ(free_form_read(lines, {{&x}}).status, kReadOk);
  EXPECT_EQ(x, 0);  // 0,02 is 0 and then 2, which one item drops
  EXPECT_EQ(free_form_read(lines, {{&x}}).status, kReadOk);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(free_form_read(lines, {{&x}}).status, kReadOk);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(free_form_read(lines, {{&x}}).status, kReadOk);
  EXPECT_EQ(x, 7);
  // The four records are used up, and the failed read must leave x at its last value.
  EXPECT_EQ(free_form_read(lines, {{&x}}).status, kEndOfFile);
  EXPECT_EQ(x, 7);
}

TEST(FreeFormRead, EndOfInputKeepsTheValuesAlreadyRead) {
  std::vector<double> v(4, kKept);
  TestLines lines({"1 2", "", "3"});
  const std::vector<InItem> items{&v[0], &v[1], &v[2], &v[3]};
  // The source runs out after three values: those stay set and the fourth keeps kKept, yet the
  // status is kEndOfFile.
  EXPECT_EQ(free_form_read(lines, items).status, kEndOfFile);
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3, kKept}));
  TestLines empty({});
  EXPECT_EQ(free_form_read(empty, items).status, kEndOfFile);
  TestLines blank({"", "  "});
  // Records holding only blanks count as no data, the same as an empty source.
  EXPECT_EQ(free_form_read(blank, items).status, kEndOfFile);
}

TEST(FreeFormRead, IntegerItems) {
  struct IntCase {
    const char* line;
    int status;
    std::int32_t value;
    std::string insert;
    int position;
  };
  constexpr std::int32_t kKeptInt = -7;
  // The lowest value is spelled -2147483647 - 1 because 2147483648 does not fit an int. One past
  // the maximum fails as out of range, quoting all its digits. Positions count from 0, so in "
  // 3.5" the refused '.' stands at 3.
  const IntCase cases[] = {
      {"42", kReadOk, 42, "", 0},
      {"  -17 9", kReadOk, -17, "", 0},
      {"2147483647", kReadOk, 2147483647, "", 0},
      {"-2147483648", kReadOk, -2147483647 - 1, "", 0},
      {"2147483648", kIntegerOutOfRange, kKeptInt, "2147483648", 0},
      {"  3.5", kInvalidCharacter, kKeptInt, ".", 3},
      {"2e1", kInvalidCharacter, kKeptInt, "e", 1},
      {" yes", kInvalidCharacter, kKeptInt, "y", 1},
      // A sign alone holds no digit: no number.
      {" -", kInvalidCharacter, kKeptInt, "-", 1},
      {"+,3", kInvalidCharacter, kKeptInt, "+", 0},
      {"'5'", kQuotedForNumber, kKeptInt, "", 0},
      {"\"5\"", kQuotedForNumber, kKeptInt, "", 0},
  };
  for (const IntCase& c : cases) {
    // Starting from kKeptInt shows that every failing case leaves the integer untouched.
    std::int32_t i = kKeptInt;
    TestLines lines({c.line});
    const ReadResult r = free_form_read(lines, {{&i}});
    EXPECT_EQ(r.status, c.status) << c.line;
    EXPECT_EQ(i, c.value) << c.line;
    if (c.status == kInvalidCharacter || c.status == kIntegerOutOfRange) {
      EXPECT_EQ(r.insert, c.insert) << c.line;
    }
    if (c.status == kInvalidCharacter) {
      EXPECT_EQ(r.position, c.position) << c.line;
      EXPECT_EQ(r.record, c.line);
    }
  }
}

TEST(FreeFormRead, RealItemFailures) {
  struct FailCase {
    const char* line;
    int status;
    std::string insert;
    int position;
  };
  // A failure stops the read without undoing earlier items: a is 1 and b and d keep kKept, even
  // when a repeat count such as "2*1e400" would have filled both. The out-of-range insert is the
  // number without its count.
  const FailCase cases[] = {
      {"1 abc", kInvalidCharacter, "a", 2},
      {"1 0.80x", kInvalidCharacter, "x", 6},
      {"1 '0.8'", kQuotedForNumber, "", 0},
      {"1 2*\"3\"", kQuotedForNumber, "", 0},
      {"1 1e400", kRealOutOfRange, "1e400", 0},
      {"1 2*1e400", kRealOutOfRange, "1e400", 0},
      // A number with no digit in it: the character where it ends.
      {"1 -", kInvalidCharacter, "-", 2},
      {"1 + 3", kInvalidCharacter, "+", 2},
      {"1 .,3", kInvalidCharacter, ".", 2},
      {"1 -. 3", kInvalidCharacter, ".", 3},
      {"1\t+./", kInvalidCharacter, ".", 3},
      {"1 2*-", kInvalidCharacter, "-", 4},
  };
  for (const FailCase& c : cases) {
    double a = kKept, b = kKept, d = kKept;
    TestLines lines({c.line});
    const ReadResult r = free_form_read(lines, {{&a, &b, &d}});
    EXPECT_EQ(r.status, c.status) << c.line;
    EXPECT_EQ(a, 1) << c.line;
    EXPECT_EQ(b, kKept) << c.line;
    EXPECT_EQ(d, kKept) << c.line;
    if (c.status != kQuotedForNumber) {
      EXPECT_EQ(r.insert, c.insert) << c.line;
    }
    if (c.status == kInvalidCharacter) {
      EXPECT_EQ(r.position, c.position);
    }
  }
}

TEST(FreeFormRead, TextItems) {
  struct TextCase {
    const char* line;
    std::size_t length;
    std::string expected;
  };
  // An item's length is its string's size: a shorter value is padded with blanks and a longer one
  // is cut, so "yes" into 1 gives "y". A doubled quote inside quotes stands for one quote, and
  // only a quoted value may hold a comma or a slash.
  const TextCase cases[] = {
      {"y", 1, "y"},
      {"'y'", 1, "y"},
      {"yes", 1, "y"},
      {"  yes", 1, "y"},
      {"Y", 1, "Y"},
      {"\"N\"", 1, "N"},
      {"ab", 4, "ab  "},
      {"'it''s fine'", 8, "it's fin"},
      {"\"a \"\"b\"\"\"", 6, "a \"b\" "},
      {"'a,b/c' d", 5, "a,b/c"},
      {"ab,cd", 4, "ab  "},
      {"ab/cd", 4, "ab  "},
      {"2*xy", 2, "xy"},
  };
  for (const TextCase& c : cases) {
    // The '?' fill shows that padding writes blanks over every unused position instead of leaving
    // the old bytes.
    std::string text(c.length, '?');
    TestLines lines({c.line});
    EXPECT_EQ(free_form_read(lines, {{&text}}).status, kReadOk) << c.line;
    EXPECT_EQ(text, c.expected) << c.line;
  }
}

TEST(FreeFormRead, MixedItems) {
  std::string answer(1, '?');
  std::int32_t n = 0;
  float f = 0;
  TestLines lines({" o, 12 0.8"});
  // One record feeds a text, an integer and a float in turn; the comma after "o" is its separator,
  // and blanks separate the rest.
  EXPECT_EQ(free_form_read(lines, {{&answer, &n, &f}}).status, kReadOk);
  EXPECT_EQ(answer, "o");
  EXPECT_EQ(n, 12);
  // The float item is compared with 0.8f, the float nearest 0.8, not with the double 0.8.
  EXPECT_EQ(f, 0.8f);
}

// The rules of a prompt that must get one typed number: a decimal comma
// and an answer that gives no value are refused at the comma, slash or star;
// other separators after the number keep their meaning.
TEST(FreeFormRead, OneTypedNumber) {
  const FreeFormRules rules{.left_out = LeftOutItems::refuse,
                            .decimal_comma = DecimalComma::refuse};
  struct OneCase {
    const char* line;
    int status;
    double value;      // kKept: unchanged
    int position;      // of the refused character
  };
  // With both refusals on, a comma directly followed by a digit is refused ("0.812,5" at 5), and
  // so are a slash, a null value and a bare repeat count ("2*" at its star). A comma followed by a
  // blank, another comma or a letter, or any text after a blank or tab, still just ends the one
  // number.
  const OneCase cases[] = {
      {"0,812", kInvalidCharacter, kKept, 1},
      {"  0,812", kInvalidCharacter, kKept, 3},
      {"0.812,5", kInvalidCharacter, kKept, 5},
      {"1,5e-1", kInvalidCharacter, kKept, 1},
      {"2*0,8", kInvalidCharacter, kKept, 3},
      {"/", kInvalidCharacter, kKept, 0},
      {" ,", kInvalidCharacter, kKept, 1},
      {",0.812", kInvalidCharacter, kKept, 0},
      {"2*", kInvalidCharacter, kKept, 1},
      {"0.812", kReadOk, 0.812, 0},
      {"0.812,", kReadOk, 0.812, 0},
      {"0.812, 5", kReadOk, 0.812, 0},
      {"0.812 ,5", kReadOk, 0.812, 0},
      {"0.812,,5", kReadOk, 0.812, 0},
      {"0.812,x", kReadOk, 0.812, 0},
      {"0.812  (g/kg)", kReadOk, 0.812, 0},
      {"0.812/", kReadOk, 0.812, 0},
      {"0.812	0,5", kReadOk, 0.812, 0},
  };
  for (const OneCase& c : cases) {
    double x = kKept;
    TestLines lines({c.line});
    const ReadResult r = free_form_read(lines, {{&x}}, rules);
    EXPECT_EQ(r.status, c.status) << c.line;
    EXPECT_EQ(x, c.value) << c.line;
    if (c.status == kInvalidCharacter) {
      EXPECT_EQ(r.position, c.position) << c.line;
      // The insert is the single refused character, taken from the line at the reported position.
      EXPECT_EQ(r.insert, std::string(1, c.line[c.position])) << c.line;
    }
  }

  // Integer items too (a count), and only the decimal comma when null
  // answers keep the item.
  std::int32_t n = 5;
  TestLines count({"1,5", "/"});
  // With only the decimal comma refused, "1,5" fails and leaves n at 5. The next read, on the
  // following record, accepts a bare slash, which also leaves n at 5.
  EXPECT_EQ(free_form_read(count, {{&n}},
                           {.decimal_comma = DecimalComma::refuse})
                .status,
            kInvalidCharacter);
  EXPECT_EQ(free_form_read(count, {{&n}},
                           {.decimal_comma = DecimalComma::refuse})
                .status,
            kReadOk);
  EXPECT_EQ(n, 5);

  // Without the rules a comma only separates: "0,812" gives 0.
  double x = kKept;
  TestLines plain({"0,812"});
  EXPECT_EQ(free_form_read(plain, {{&x}}).status, kReadOk);
  EXPECT_EQ(x, 0);
}

TEST(FreeFormValueText, TheFirstValueAsTypedWithoutItsRepeatCount) {
  const struct {
    const char* record;
    const char* expected;
  } cases[] = {
      {"1e400", "1e400"},    {"  2*1e7 x", "1e7"}, {"\t9E99,3", "9E99"},
      {" 5/ 6", "5"},        {"", ""},             {"   ", ""},
  };
  for (const auto& c : cases) {
    // The result is the first value's text with leading blanks and any "n*" count removed, ending
    // at a blank, comma or slash; a record with no value gives an empty string.
    EXPECT_EQ(free_form_value_text(c.record), c.expected) << c.record;
  }
}

}  // namespace
}  // namespace qc
