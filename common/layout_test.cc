/*
 * Checks that a Layout accepts the layout notation, rejects malformed text with
 * std::invalid_argument, and behaves as a value: a copy or an assignment keeps composing with the
 * layout it took, whatever later happens to its source.
 */
#include "common/layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/compose.h"

namespace qc {
namespace {

using Records = std::vector<std::string>;

TEST(LayoutParse, AcceptsTheNotation) {
  // These cover spaces inside and around groups, doubled quotes in either quote style, lower-case
  // codes, a bare A, nested repeat groups and slashes used as separators.
  for (const char* text : {
           "(F8.4, 5X, A8, 5X, 2F8.4)",
           "(/, 1X, A, 4X, 4F6.3, 2X, F7.4, 2X, 4F6.3, 2X, 4F7.3, 1X, A)",
           "(25(/))",
           "(/, /, T14, 8(\"+---------\"), \"+\")",
           "(T9, \"x\", 4X, 81A1, T98, \"x\")",
           "(\"1\", T80, A, 3X, \"Page \", I2, I4, /, /, /, /)",
           "(\"SVP, 3 chiffres / virgule ?  \")",
           "('it''s', \"a \"\"b\"\"\")",
           "( 2( I3, 3(A2) ) ,/F4.2/)",
           "(f8.4, i3, a)",
       }) {
    EXPECT_NO_THROW(Layout{text}) << text;
  }
}

TEST(LayoutParse, RejectsMalformedLayouts) {
  // Each breaks one rule: outer parentheses present, closed and last; no empty layout or list
  // entry; commas between codes; widths and decimals where needed; nonzero counts; no repeat on /
  // or a literal; known codes only.
  for (const char* text : {
           "", "F8.4", "(F8.4", "(F8.4))", "()", "(F8)", "(F8.)", "(F.4)",
           "(F0.2)", "(I)", "(X)", "(0X)", "(T)", "(T0)", "(2/)", "(3\"a\")",
           "(0F8.4)", "(F8.4,)", "(,F8.4)", "(F8.4,,I2)", "(F8.4 I2)",
           "(\"open)", "(Z5)", "(2(F8.4)", "(F8.4) x",
       }) {
    EXPECT_THROW(Layout{text}, std::invalid_argument) << text;
  }
}

TEST(LayoutParse, CopiesAreIndependent) {
  Layout a("(\"a\", I2)");
  Layout b("(I3)");
  // b is overwritten by a, then a is replaced; b and c must still compose the literal a and the I2
  // of 7, and keep the source text.
  b = a;
  const Layout c = a;
  a = Layout("(F4.1)");
  const std::vector<OutItem> items{std::int32_t{7}};
  EXPECT_EQ(compose(b, items), Records{"a 7"});
  EXPECT_EQ(compose(c, items), Records{"a 7"});
  EXPECT_EQ(b.text(), "(\"a\", I2)");
}

}  // namespace
}  // namespace qc
