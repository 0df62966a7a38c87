/*
 * Exercises read_fields against in-memory records from TestLines: blank padding past a record's
 * end, X and T positioning, slashes and reversion that pull new records, text fields wider and
 * narrower than their targets, failure statuses with the offending text and position,
 * single-precision targets, and literals refused. Each call starts on a fresh record, and taken()
 * shows how many records a read consumed.
 */
#include "common/read_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_lines.h"

namespace qc {
namespace {

// The first line's 2F10.5 takes columns 0 to 19 and ignores the rest; the empty second line gives
// two blank fields that read as 0; the third call finds no record.
TEST(ReadFields, ColumnsOutsideTheRecordReadAsBlanks) {
  double a = 9, b = 9;
  TestLines lines({"   0.80125   0.02130 20010303  more", ""});
  const std::vector<InItem> items{&a, &b};
  EXPECT_EQ(read_fields(lines, Layout("(2F10.5)"), items).status, kReadOk);
  EXPECT_EQ(a, 0.80125);
  EXPECT_EQ(b, 0.0213);
  EXPECT_EQ(read_fields(lines, Layout("(2F10.5)"), items).status, kReadOk);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 0.0);
  EXPECT_EQ(read_fields(lines, Layout("(2F10.5)"), items).status, kEndOfFile);
}

TEST(ReadFields, MovesSlashesAndReversion) {
  double a = 0, b = 0;
  std::string date(8, '?');
  TestLines ref({"  0.8000     20010303       0.8013  0.0213"});
  const std::vector<InItem> rec{&a, &date, &b};
  // F8.4 takes columns 0 to 7, 5X moves to 13, A8 takes 13 to 20, and T27 jumps to column 26, so
  // the second F8.4 reads "  0.8013".
  EXPECT_EQ(read_fields(ref, Layout("(F8.4, 5X, A8, T27, F8.4)"), rec).status,
            kReadOk);
  EXPECT_EQ(a, 0.8);
  EXPECT_EQ(date, "20010303");
  EXPECT_EQ(b, 0.8013);

  std::int32_t i[4] = {};
  TestLines lines({"1 2", "3 4", "5 6"});
  const std::vector<InItem> four{&i[0], &i[1], &i[2], &i[3]};
  // Four items with a two-item layout: the layout's end takes the second record for i[2] and i[3],
  // and the third record is never reached.
  EXPECT_EQ(read_fields(lines, Layout("(I1, 1X, I1)"), four).status, kReadOk);
  EXPECT_EQ(i[0] * 1000 + i[1] * 100 + i[2] * 10 + i[3], 1234);
  EXPECT_EQ(lines.taken(), 2u);

  // Reversion to the last top-level group reads the next record.
  std::int32_t g[6] = {};
  // The layout's end reverts to the 2(1X, I1) group, not the start: record two gives 4 and 5 from
  // columns 1 and 3, record three gives 6 from column 1.
  TestLines grouped({"1 2 3 x", " 4 5 x", " 6"});
  const std::vector<InItem> six{&g[0], &g[1], &g[2], &g[3], &g[4], &g[5]};
  EXPECT_EQ(read_fields(grouped, Layout("(I1, 2(1X, I1))"), six).status,
            kReadOk);
  EXPECT_EQ((std::vector<int>(g, g + 6)), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(grouped.taken(), 3u);

  TestLines skip({"1", "2", "3"});
  // The leading slash skips the record "1" and I1 reads 2; the next call reads 3, then its slash
  // finds no record, leaving i[1] at the 2 of the earlier read.
  EXPECT_EQ(read_fields(skip, Layout("(/, I1)"), {four.data(), 1}).status,
            kReadOk);
  EXPECT_EQ(i[0], 2);
  EXPECT_EQ(read_fields(skip, Layout("(I1, /, I1)"), {four.data(), 2}).status,
            kEndOfFile);
  EXPECT_EQ(i[0], 3);  // read before the end of file: keeps its new value
  EXPECT_EQ(i[1], 2);
}

TEST(ReadFields, TextFields) {
  std::string one(1, '?');
  std::string eight(8, '?');
  std::string twelve(12, '?');
  TestLines lines({"  yes", "", "abcdefghij"});
  // A1 from "  yes" takes a blank first column; from the empty record the column lies past the end
  // and also reads as a blank.
  EXPECT_EQ(read_fields(lines, Layout("(A1)"), {{&one}}).status, kReadOk);
  EXPECT_EQ(one, " ");
  EXPECT_EQ(read_fields(lines, Layout("(A1)"), {{&one}}).status, kReadOk);
  EXPECT_EQ(one, " ");
  const std::vector<InItem> items{&eight, &twelve};
  // A10 into 8: the rightmost 8 columns; A into 12: 12 columns, blank
  // beyond the record's end.
  EXPECT_EQ(read_fields(lines, Layout("(A10, T1, A)"), items).status, kReadOk);
  EXPECT_EQ(eight, "cdefghij");
  EXPECT_EQ(twelve, "abcdefghij  ");
  TestLines short_field({"abc"});
  EXPECT_EQ(read_fields(short_field, Layout("(A2)"), {{&eight}}).status,
            kReadOk);
  // Two columns into an eight-character string: they go to the left and blanks fill the rest.
  EXPECT_EQ(eight, "ab      ");
}

TEST(ReadFields, FailuresKeepTheFailingAndLaterItems) {
  struct Case {
    const char* layout;
    const char* line;
    int status;
    std::string insert;
    int position;
  };
  // Each line has a good first field, a bad second one and a good third. In the first case the
  // second field is columns 8 to 15, "  0.80ab", whose first bad character, a, stands at column 14
  // of the record: the position counts from the record's start, not the field's.
  const Case cases[] = {
      {"(F8.4, F8.4, F8.4)", "     1.5  0.80abc     2.5", 173, "a", 14},
      {"(F8.4, F8.4, F8.4)", "     1.5 1.0e999     2.5", 176, " 1.0e999", 0},
      {"(F8.4, F8.4, F8.4)", "     1.5 1.E4969     2.5", 176, " 1.E4969", 0},
      {"(F8.4, I11, F8.4)", "     1.5 2147483648     2.5", 171,
       " 2147483648", 0},
      {"(F8.4, I3, F8.4)", "     1.5 3.5     2.5", 173, ".", 10},
  };
  for (const Case& c : cases) {
    double a = -1, c3 = -1;
    std::int32_t i = -1;
    double b = -1;
    const std::string layout = c.layout;
    std::vector<InItem> items{&a, &b, &c3};
    const bool integer = layout.find('I') != std::string::npos;
    if (integer) items[1] = &i;
    TestLines lines({c.line});
    const ReadResult r = read_fields(lines, Layout(layout), items);
    EXPECT_EQ(r.status, c.status) << c.line;
    EXPECT_EQ(r.insert, c.insert) << c.line;
    EXPECT_EQ(a, 1.5) << c.line;
    // The failing item, at index 1, whichever it is.
    if (integer) {
      EXPECT_EQ(i, -1) << c.line;
    } else {
      EXPECT_EQ(b, -1) << c.line;
    }
    EXPECT_EQ(c3, -1) << c.line;
    // Position and record are compared only for an invalid character; the other failures are
    // checked by status and insert alone.
    if (c.status == kInvalidCharacter) {
      EXPECT_EQ(r.position, c.position) << c.line;
      EXPECT_EQ(r.record, c.line);
    }
  }
}

TEST(ReadFields, TheInvalidCharacterOfTheSeriesRecord) {
  double x = 7;
  TestLines lines({"0.80abc "});
  // With the field at column 0 the position is that of the a within the record, 4.
  const ReadResult r = read_fields(lines, Layout("(F8.4)"), {{&x}});
  EXPECT_EQ(r.status, kInvalidCharacter);
  EXPECT_EQ(r.insert, "a");
  EXPECT_EQ(r.position, 4);
  EXPECT_EQ(r.record, "0.80abc ");
  EXPECT_EQ(x, 7);
}

TEST(ReadFields, SinglePrecisionItems) {
  float f = 0, g = 0;
  // F18.5 reads more digits than a float keeps; the stored value is the float nearest the digits
  // given.
  TestLines lines({"   0.80125  0.1234567891234"});
  EXPECT_EQ(read_fields(lines, Layout("(F10.5, F18.5)"), {{&f, &g}}).status,
            kReadOk);
  EXPECT_EQ(f, 0.80125f);
  EXPECT_EQ(g, 0.1234567891f);
  // 3.5e38 exceeds the largest float, so the single-precision target reports kRealOutOfRange.
  TestLines big({"3.5e38"});
  EXPECT_EQ(read_fields(big, Layout("(F10.5)"), {{&f}}).status,
            kRealOutOfRange);
}

TEST(ReadFields, LiteralsCannotBeRead) {
  TestLines lines({"x"});
  // The literal throws before any item is used, so an empty item list suffices.
  EXPECT_THROW(read_fields(lines, Layout("(\"x\")"), {}), std::invalid_argument);
}

}  // namespace
}  // namespace qc
