#include "common/compose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qc {
namespace {

using Records = std::vector<std::string>;

Records write(std::string_view layout, std::vector<OutItem> items = {}) {
  return compose(Layout(layout), items);
}

TEST(Compose, LiteralsMovesAndOverwriting) {
  EXPECT_EQ(write("('it''s', 1X, \"a \"\"q\"\"\")"), Records{"it's a \"q\""});
  EXPECT_EQ(write("('it''s')"), Records{"it's"});
  // A move that nothing follows adds no blanks.
  EXPECT_EQ(write("(\"ab\", 5X)"), Records{"ab"});
  EXPECT_EQ(write("(\"ab\", T10)"), Records{"ab"});
  // Tn counts from column 1 and may move left; what is written overwrites.
  EXPECT_EQ(write("(\"abcdef\", T3, \"XY\")"), Records{"abXYef"});
  EXPECT_EQ(write("(T4, \"d\", T1, \"a\")"), Records{"a  d"});
  EXPECT_EQ(write("(\"abcdef\", T2, \"x\", 7X, \"y\")"),
            Records{"axcdef   y"});
}

TEST(Compose, FieldsWrittenBackOverEarlierColumnsReplaceThemWhole) {
  // Leading blanks, asterisks and a word's trailing blanks overwrite too.
  EXPECT_EQ(write("(\"abcdefghijkl\", T2, F5.1, T8, I2, T10, A3, T1, F1.0)",
                  {1.5, std::int32_t{7}, std::string_view("xy"), 25.0}),
            Records{"*  1.5g 7 xy"});
  EXPECT_EQ(write("(\"abcdefgh\", T1, F6.1)", {std::nan("")}),
            Records{"NaN   gh"});
}

TEST(Compose, IntoRecordsAlreadyHeld) {
  // Strings left from an earlier operation, longer or more of them: what is
  // composed over them is what a fresh operation composes.
  Records records{std::string(200, 'z'), "second", "third"};
  compose(Layout("(F6.2, /, 2X, A)"),
          std::vector<OutItem>{1.25, std::string_view("ab")}, records);
  EXPECT_EQ(records, (Records{"  1.25", "  ab"}));
  compose(Layout("(/, /, I3)"), std::vector<OutItem>{std::int32_t{5}},
          records);
  EXPECT_EQ(records, (Records{"", "", "  5"}));
}

TEST(Compose, GroupsAndSlashes) {
  EXPECT_EQ(write("(/, /, T14, 8(\"+---------\"), \"+\")"),
            (Records{"", "", std::string(13, ' ') + [] {
                       std::string s;
                       for (int i = 0; i < 8; ++i) s += "+---------";
                       return s + "+";
                     }()}));
  EXPECT_EQ(write("(25(/))"), Records(26, ""));
  EXPECT_EQ(write("(5X, 3(\"*\"), /, 2(\"a\", 2(\"b\")))"),
            (Records{"     ***", "abbabb"}));
  EXPECT_EQ(write("(/)"), (Records{"", ""}));
  // Groups nested deeper than the programs' layouts nest them.
  EXPECT_EQ(write("(2(2(2(2(2(2(2(2(2(2(\"a\")))))))))))"),
            Records{std::string(1024, 'a')});
  EXPECT_EQ(write("(((((((((((I1)))))))))))",
                  {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}}),
            (Records{"1", "2", "3"}));
}

TEST(Compose, ReversionWritesOneRecordPerPass) {
  std::vector<OutItem> items;
  for (int i = 1; i <= 23; ++i) items.emplace_back(i / 100.0);
  const Records records = write("(5X, 10F8.4)", items);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].size(), 85u);
  EXPECT_EQ(records[1].size(), 85u);
  EXPECT_EQ(records[2], "       0.2100  0.2200  0.2300");
  EXPECT_EQ(records[0].substr(0, 21), "       0.0100  0.0200");
  EXPECT_EQ(records[1].substr(0, 13), "       0.1100");

  // Exactly 20 items: two full records, no empty third one.
  items.resize(20);
  EXPECT_EQ(write("(5X, 10F8.4)", items).size(), 2u);
}

TEST(Compose, ReversionGoesBackToTheLastTopLevelGroup) {
  // The group opened last directly inside the outer parentheses, with its
  // repeat count; the inner group does not count.
  const std::vector<OutItem> items{std::int32_t{1}, std::int32_t{2},
                                   std::int32_t{3}, std::int32_t{4},
                                   std::int32_t{5}, std::int32_t{6}};
  EXPECT_EQ(write("(\"h\", I1, 2(\"<\", (I1), \">\"))", items),
            (Records{"h1<2><3>", "<4><5>", "<6><"}));
  EXPECT_EQ(write("(\"s\", I1, \"|\")", items),
            (Records{"s1|", "s2|", "s3|", "s4|", "s5|", "s6|"}));
}

TEST(Compose, StopsWhereTheItemsRunOut) {
  const std::vector<OutItem> two{std::string_view("DATE"), std::int32_t{3}};
  // The page header: nothing of I4 or of the four slashes.
  const Records header =
      write("(\"1\", T80, A, 3X, \"Page \", I2, I4, /, /, /, /)", two);
  EXPECT_EQ(header, Records{"1" + std::string(78, ' ') + "DATE   Page  3"});
  // Codes that need no item go on until the next data code or the end.
  EXPECT_EQ(write("(I2, \" end\", /, \"x\")", {std::int32_t{5}}),
            (Records{" 5 end", "x"}));
  EXPECT_EQ(write("(I2, \" mid\", I2, \" end\")", {std::int32_t{5}}),
            Records{" 5 mid"});
  // No items: the literals before the first data code.
  EXPECT_EQ(write("(\"Les\", I3, \" echantillons\")"), Records{"Les"});
}

TEST(Compose, LayoutWithoutDataCodesForItemsIsAnError) {
  EXPECT_THROW(write("(\"a\")", {1.0}), std::logic_error);
  EXPECT_THROW(write("(F4.1, (\"a\"))", {1.0, 2.0}), std::logic_error);
  EXPECT_THROW(write("(I4)", {1.0}), std::invalid_argument);
  EXPECT_THROW(write("(A4)", {std::int32_t{1}}), std::invalid_argument);
}

TEST(Compose, TheRefMatRecord) {
  EXPECT_EQ(write("(F8.4, 5X, A8, 5X, 2F8.4)",
                  {0.8, std::string_view("20010303"), 0.8013, 0.0213}),
            Records{"  0.8000     20010303       0.8013  0.0213"});
}

TEST(Compose, SinglePrecisionItems) {
  const std::vector<OutItem> items{0.1f, 12345.678f, 0.125f};
  // 0.1f is 0.100000001490116...: nine significant digits at most.
  EXPECT_EQ(write("(F14.11, F12.5, F6.2)", items),
            Records{" 0.10000000100 12345.67770  0.13"});
}

TEST(ComposeText, IsTheFirstRecordCutOrPadded) {
  EXPECT_EQ(compose_text(Layout("(F4.2)"), std::vector<OutItem>{0.25f}, 4),
            "0.25");
  EXPECT_EQ(compose_text(Layout("(F4.2)"), std::vector<OutItem>{-0.5f}, 6),
            "-.50  ");
  EXPECT_EQ(compose_text(Layout("(I4)"), std::vector<OutItem>{std::int32_t{12}},
                         4),
            "  12");
  EXPECT_EQ(compose_text(Layout("(\"abc\", /, \"d\")"), {}, 2), "ab");
}

TEST(FitsField, OnlyAFiniteValueWithoutAsterisksFits) {
  const Layout f84("(F8.4)");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    bool fits;
  } cases[] = {{0.8, true},      {999.99994, true}, {-99.99994, true},
               {999.99996, false}, {1000.0, false}, {-100.0, false},
               {nan, false},     {-inf, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(fits_field(f84, c.value), c.fits) << c.value;
  }
  EXPECT_TRUE(fits_field(Layout("(F10.5)"), 9999.99999));
}

}  // namespace
}  // namespace qc
