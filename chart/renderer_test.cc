/*
 * Checks the renderer's geometry without a window. It covers UserMapping's pixel positions and its
 * fallback to 0..1, clip_segment's cuts, and, through a FakeCanvas that keeps every line, disc and
 * text, how render applies the state set by earlier commands. Font sizes are checked both where
 * the height and where the width decides.
 */
#include "chart/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chart/display_list.h"
#include "common/encoding.h"

namespace chart {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(UserMapping, RectangleCoversTheWholeClientAreaWithYUpwards) {
  // The chart's own ranges: 0.8 lies midway between 0.62 and 0.98, so it lands at half of 994
  // pixels.
  const UserMapping m(-4.2, 0.62, 25.2, 0.98, 1280, 994);
  EXPECT_DOUBLE_EQ(m.px(-4.2), 0.0);
  EXPECT_DOUBLE_EQ(m.px(25.2), 1280.0);
  EXPECT_NEAR(m.py(0.98), 0.0, 1e-9);
  EXPECT_NEAR(m.py(0.62), 994.0, 1e-9);
  EXPECT_NEAR(m.py(0.8), 497.0, 1e-9);
  EXPECT_NEAR(m.pixels_per_x_unit(), 1280 / 29.4, 1e-9);
}

TEST(UserMapping, EmptyReversedOrUnusableAxisFallsBackToZeroToOne) {
  struct Case {
    double low, high;
  };
  const Case unusable[] = {{0.8, 0.8}, {0.9, 0.7}, {kNaN, 1.0}, {0.0, kInf}, {-kInf, kInf}};
  for (const Case& c : unusable) {
    const UserMapping vertical(-4.2, c.low, 25.2, c.high, 100, 200);
    EXPECT_EQ(vertical.bottom(), 0.0) << c.low << " " << c.high;
    EXPECT_EQ(vertical.top(), 1.0);
    EXPECT_EQ(vertical.left(), -4.2);  // the other axis keeps its range
    // After the fallback, y 0.25 is a quarter up from the bottom: (1 - 0.25) / 1 * 200 = 150.
    EXPECT_DOUBLE_EQ(vertical.py(0.25), 150.0);

    const UserMapping horizontal(c.low, 0.6, c.high, 1.0, 100, 200);
    EXPECT_EQ(horizontal.left(), 0.0);
    EXPECT_EQ(horizontal.right(), 1.0);
    EXPECT_EQ(horizontal.bottom(), 0.6);
  }
}

TEST(ClipSegment, CutsAtTheEdgesAndDropsWhatLiesOutside) {
  struct Case {
    double x0, y0, x1, y1;
    bool visible;
    double cx0, cy0, cx1, cy1;
  };
  // The vertical segment at x 50 has dx zero, so only the y edges cut it, to 0 and 50; the
  // horizontal one at y 70 has dy zero and lies past height 50, so it is rejected.
  const Case cases[] = {
      {10, 10, 90, 40, true, 10, 10, 90, 40},       // inside
      {-50, 20, 150, 20, true, 0, 20, 100, 20},     // through both sides
      {50, -100, 50, 1e9, true, 50, 0, 50, 50},     // far outside one end
      {-10, -10, -1, 60, false, 0, 0, 0, 0},        // left of the area
      {0, 70, 100, 70, false, 0, 0, 0, 0},          // below
      {10, 10, kNaN, 20, false, 0, 0, 0, 0},        // not a number
      {10, 10, kInf, 20, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    double x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
    ASSERT_EQ(clip_segment(x0, y0, x1, y1, 100, 50), c.visible) << c.x0 << " " << c.y0;
    if (!c.visible) continue;
    EXPECT_NEAR(x0, c.cx0, 1e-9);
    EXPECT_NEAR(y0, c.cy0, 1e-9);
    EXPECT_NEAR(x1, c.cx1, 1e-9);
    EXPECT_NEAR(y1, c.cy1, 1e-9);
  }
}

// Keeps what reaches the pixels; every character is 10 pixels wide.
struct FakeCanvas : Canvas {
  struct Line { double x0, y0, x1, y1; Rgb colour; bool dashed; };
  struct Disc { double x, y, r; Rgb colour; bool filled; };
  struct Text { double left, centre_y; std::string text; double size; Rgb colour; };
  std::vector<Line> lines;
  std::vector<Disc> discs;
  std::vector<Text> texts;

  void line(double x0, double y0, double x1, double y1, Rgb colour, bool dashed) override {
    lines.push_back({x0, y0, x1, y1, colour, dashed});
  }
  void disc(double x, double y, double r, Rgb colour, bool filled) override {
    discs.push_back({x, y, r, colour, filled});
  }
  // A fixed 10 pixels per character, blanks included, so justified positions can be worked out by
  // hand.
  double text_width(std::string_view text, double) override {
    return 10.0 * static_cast<double>(text.size());
  }
  void text(double left, double centre_y, std::string_view text, double size, Rgb colour) override {
    texts.push_back({left, centre_y, std::string(text), size, colour});
  }
};

TEST(Render, LinesTakeTheColourAndLineTypeInForce) {
  // Colour and line type stay in force until changed: the second LineTo is magenta and dashed, the
  // last one solid black again.
  const DisplayList list = {
      cmd::Units{0, 0, 10, 10},  cmd::MoveTo{1, 1},     cmd::LineTo{2, 2},
      cmd::Colour{180},          cmd::LineType{2},      cmd::LineTo{3, 3},
      cmd::Colour{159},          cmd::LineTo{4, 4},     cmd::LineType{0},
      cmd::Colour{223},          cmd::LineTo{5, 5},
  };
  FakeCanvas canvas;
  render(list, 100, 100, canvas);
  ASSERT_EQ(canvas.lines.size(), 4u);
  EXPECT_EQ(canvas.lines[0].colour, (Rgb{0, 0, 0}));
  EXPECT_FALSE(canvas.lines[0].dashed);
  EXPECT_EQ(canvas.lines[1].colour, (Rgb{211, 0, 211}));
  EXPECT_TRUE(canvas.lines[1].dashed);
  EXPECT_EQ(canvas.lines[2].colour, (Rgb{0, 0, 255}));
  EXPECT_EQ(canvas.lines[3].colour, (Rgb{0, 0, 0}));
  EXPECT_FALSE(canvas.lines[3].dashed);
  // Units 0 to 10 on 100 pixels: the point (2, 2) left by the first LineTo maps to x 20 and y 100
  // - 20 = 80.
  EXPECT_DOUBLE_EQ(canvas.lines[1].x0, 20.0);  // from the current point
  EXPECT_DOUBLE_EQ(canvas.lines[1].y0, 80.0);
}

TEST(Render, DiscRadiusIsInXUnitsAndDiscsWhollyOutsideAreLeftOut) {
  // Radius 0.08 x units at 1280 / 29.4 pixels per unit is about 3.48 pixels; the disc at y 5.0
  // maps far above the top edge, so it is dropped.
  const DisplayList list = {
      cmd::Units{-4.2f, 0.62f, 25.2f, 0.98f}, cmd::Colour{180}, cmd::FillPattern{4, 4},
      cmd::Circle{20, 0.8f, 0.08f},           // inside
      cmd::Circle{-4.2f, 0.8f, 0.08f},        // on the edge: half shown
      cmd::Circle{20, 5.0f, 0.08f},           // far above the window
  };
  FakeCanvas canvas;
  render(list, 1280, 994, canvas);
  ASSERT_EQ(canvas.discs.size(), 2u);
  EXPECT_NEAR(canvas.discs[0].r, 0.08 * 1280 / 29.4, 1e-4);  // about 3.5 pixels
  EXPECT_NEAR(canvas.discs[0].x, (20 + 4.2) / 29.4 * 1280, 1e-3);
  EXPECT_TRUE(canvas.discs[0].filled);
  EXPECT_EQ(canvas.discs[0].colour, (Rgb{211, 0, 211}));
}

TEST(Render, TextsAreJustifiedOnXAndCentredOnY) {
  // At 1000 by 500 with units 0 to 100, x 50 is pixel 500: centred "abcd" is 40 wide and starts at
  // 480; right-justified " + 1 e " is 70 wide and starts at 430; y 25 maps to 375; x 1000 maps to
  // 10000, past the width.
  const DisplayList list = {
      cmd::Units{0, 0, 100, 100},
      cmd::CharOut{50, 50, "abcd"},                            // left by default
      cmd::CharJustify{"c"}, cmd::CharOut{50, 50, "abcd"},
      cmd::CharJustify{"r"}, cmd::CharOut{50, 25, " + 1 e "},  // blanks count
      cmd::CharOut{1000, 50, "far"},                           // wholly outside
  };
  FakeCanvas canvas;
  render(list, 1000, 500, canvas);
  ASSERT_EQ(canvas.texts.size(), 3u);
  EXPECT_DOUBLE_EQ(canvas.texts[0].left, 500.0);
  EXPECT_DOUBLE_EQ(canvas.texts[1].left, 480.0);
  EXPECT_DOUBLE_EQ(canvas.texts[2].left, 430.0);
  EXPECT_DOUBLE_EQ(canvas.texts[2].centre_y, 375.0);
}

TEST(FontSize, CellOfOneSeventyFifthByOneTwentyFifthScaledByTheFactors) {
  // Tall client area: the height decides, 0.821 of the cell.
  EXPECT_NEAR(font_size(1500, 500, 1.0f, 1.0f), 0.821 * 20, 1e-9);
  // Factor 1.5 makes the cells 30 high, still under the width bound of about 40, so the height
  // decides.
  EXPECT_NEAR(font_size(1500, 500, 1.5f, 1.5f), 0.821 * 30, 1e-9);
  // Narrow client area: the text is kept within its cells' width.
  EXPECT_LT(font_size(300, 1000, 1.0f, 1.0f), 0.821 * 40);
  // At 300 by 1000 the cells are 4 by 40, so the width bound 0.589 * 4 / 0.441 (about 5.3)
  // decides; it scales linearly with the factor, giving the ratio 0.8.
  EXPECT_NEAR(font_size(300, 1000, 0.8f, 0.8f) / font_size(300, 1000, 1.0f, 1.0f), 0.8, 1e-6);
}

}  // namespace
}  // namespace chart
