/*
 * Checks drawgraph and iaxes against the exact sequence of drawing calls, each compared as its
 * describe text. chart_data builds the input the way the program fills ChartData, and
 * expected_calls rebuilds the whole sequence on its own with the same evaluate-in-double,
 * store-as-float steps. The y ticks are passed in as a list, since their number and digits follow
 * single-precision running sums. Other tests scan the recorded display list, as y_tick_labels
 * does, to check one part of the chart, such as the tick labels, the discs or the control-line
 * labels.
 */
#include "chart/drawgraph.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "chart/display_list.h"
#include "chart/recording_graphics.h"

namespace chart {
namespace {

using test::RecordingGraphics;

// Rounds a double result to the nearest float, as the chart stores each expression.
float f(double value) { return static_cast<float>(value); }

// y_min and y_max are cible ∓ 5e worked out in double, then rounded; for cible 0.8 and e 0.02 they
// are near 0.7 and 0.9.
ChartData chart_data(float cible, float e, int history_count) {
  ChartData data;
  data.cible = cible;
  data.e = e;
  data.y_min = f(double{cible} - 5.0 * double{e});
  data.y_max = f(double{cible} + 5.0 * double{e});
  data.history_count = history_count;
  for (int i = 0; i < history_count; ++i) {
    // Each result is distinct, so a test can tell from a disc's height which entry was drawn
    // there.
    data.history[i] = f(0.7 + 0.001 * (i + 1));  // entry i + 1 holds 0.70(i+1)
  }
  return data;
}

// The calls the chart must make for `data`, step by step in the order the
// chart is laid out, with the y ticks given as (height, label).
std::vector<std::string> expected_calls(
    const ChartData& data, const std::vector<std::pair<float, std::string>>& y_ticks) {
  std::vector<std::string> calls;
  auto add = [&calls](DrawCommand command) { calls.push_back(describe(command)); };
  const float ymin = data.y_min;
  const float ymax = data.y_max;
  // The x range is always 0 to 21, so mx is 0.2f widened times 21, about 4.2.
  const double mx = double{0.2f} * 21.0;
  const double my = double{0.4f} * (double{ymax} - double{ymin});

  // Axes, ticks and title.
  add(cmd::Units{f(-mx), f(ymin - my), f(21.0 + mx), f(ymax + my)});
  add(cmd::LineType{0});
  add(cmd::Colour{223});
  add(cmd::MoveTo{0.0f, ymax});
  add(cmd::LineTo{0.0f, ymin});
  add(cmd::LineTo{21.0f, ymin});
  add(cmd::CharSpacing{"p"});
  add(cmd::CharSet{"h"});
  add(cmd::CharSize{0.8f, 0.8f});
  add(cmd::CharJustify{"c"});
  // Ticks 1 to 20: the running sum of 1.0f stays exact and stops before 21; I4 right-aligns in
  // four places, like "%4d", e.g. "   7".
  for (int k = 1; k <= 20; ++k) {
    char label[8];
    std::snprintf(label, sizeof label, "%4d", k);
    add(cmd::MoveTo{f(k), ymin});
    add(cmd::LineTo{f(k), f(ymin - double{0.1f} * my)});
    add(cmd::CharOut{f(k - double{0.2f}), f(ymin - double{0.2f} * my), label});
  }
  add(cmd::CharJustify{"r"});
  for (const auto& [y, label] : y_ticks) {
    add(cmd::MoveTo{0.0f, y});
    add(cmd::LineTo{f(-double{0.1f} * mx), y});
    add(cmd::CharOut{f(-double{0.2f} * mx), y, label});
  }
  add(cmd::CharJustify{"c"});
  add(cmd::CharSize{1.5f, 1.5f});
  add(cmd::Colour{223});
  add(cmd::CharOut{10.5f, f(ymax + double{0.5f} * my),
                   "Ethanol sanguin, fraction massique"});

  // Unit.
  add(cmd::CharSize{0.8f, 0.8f});
  // The parentheses keep drawgraph's order, adding 0.115 and then taking 0.1, so both round alike.
  add(cmd::CharOut{0.0f, f((double{ymax} + double{0.115f}) - double{0.1f}), "g/kg"});

  // The last 20 results, newest at x = 20.
  const int count = std::min(data.history_count, 20);
  // The index of the oldest drawn result: with 100 results it is 80, so entries 80 to 99 land at x
  // 1 to 20.
  const int first = data.history_count - count;
  add(cmd::LineType{0});
  // With no results, drawgraph moves to its zero-filled first point, and the loop below adds
  // nothing.
  add(cmd::MoveTo{1.0f, count > 0 ? data.history[first] : 0.0f});
  for (int k = 1; k <= count; ++k) {
    const float y = data.history[first + k - 1];
    add(cmd::LineTo{f(k), y});
    add(cmd::Colour{180});
    add(cmd::FillPattern{4, 4});
    add(cmd::Circle{f(k), y, 0.08f});
  }

  // Control lines, as running single-precision sums.
  const char* labels[] = {" - 3 e ", " - 2 e ", " - 1 e ", " cible ",
                          " + 1 e ", " + 2 e ", " + 3 e "};
  // Starts one e below the −3e line; each pass adds e and rounds, so every height is a running
  // float sum, not cible + k·e.
  float height = f(double{data.cible} - 4.0 * double{data.e});
  for (int i = 1; i <= 7; ++i) {
    add(cmd::LineType{2});
    add(cmd::Colour{159});
    if (i == 4) {
      add(cmd::LineType{0});
      add(cmd::Colour{223});
    }
    height = f(double{height} + double{data.e});
    add(cmd::MoveTo{0.0f, height});
    for (int k = 1; k <= 20; ++k) add(cmd::LineTo{f(k), height});
    add(cmd::CharJustify{"r"});
    add(cmd::CharSize{0.7f, 0.7f});
    add(cmd::CharOut{21.7f, height, labels[i - 1]});
  }

  add(cmd::Colour{223});
  add(cmd::CharSize{0.8f, 0.8f});
  add(cmd::CharOut{22.0f, ymin, "Lot"});
  return calls;
}

// The y ticks of cible 0.8, e 0.02: ten, the last at the top of the axis.
std::vector<std::pair<float, std::string>> ticks_08_002() {
  const char* labels[] = {"0.72", "0.74", "0.76", "0.78", "0.80",
                          "0.82", "0.84", "0.86", "0.88", "0.90"};
  std::vector<std::pair<float, std::string>> ticks;
  // The first tick is ymin as stored plus e, each next one the float of the previous plus e, as in
  // drawgraph.
  float y = f(double{f(0.8 - 5.0 * double{0.02f})} + double{0.02f});
  for (const char* label : labels) {
    ticks.emplace_back(y, label);
    y = f(double{y} + double{0.02f});
  }
  return ticks;
}

std::vector<std::string> drawn(const ChartData& data) {
  RecordingGraphics graphics;
  drawgraph(data, graphics);
  return graphics.drawing();
}

// The labels that iaxes writes right-justified: the y tick labels.
std::vector<std::string> y_tick_labels(const DisplayList& list) {
  // Collection starts at the first right-justify, which iaxes sets before the y ticks, and stops
  // at the next justify of any kind, the "c" before the title, so unit, axis and control-line
  // texts are never taken.
  std::vector<std::string> labels;
  bool in_y_ticks = false;
  for (const DrawCommand& command : list) {
    if (const auto* justify = std::get_if<cmd::CharJustify>(&command)) {
      if (in_y_ticks) break;
      in_y_ticks = justify->justify == "r";
    } else if (const auto* out = std::get_if<cmd::CharOut>(&command)) {
      if (in_y_ticks) labels.push_back(out->text);
    }
  }
  return labels;
}

std::vector<std::string> y_tick_labels(const ChartData& data) {
  RecordingGraphics graphics;
  drawgraph(data, graphics);
  return y_tick_labels(graphics.display_list());
}

class HistoryCounts : public ::testing::TestWithParam<int> {};

// The values cover no results, one, a partial chart, exactly twenty, and more than twenty, where
// only the last twenty are drawn.
TEST_P(HistoryCounts, DrawsTheWholeChartInItsOrderWithTheLastTwentyResults) {
  const ChartData data = chart_data(0.8f, 0.02f, GetParam());
  EXPECT_EQ(drawn(data), expected_calls(data, ticks_08_002()));
}

INSTANTIATE_TEST_SUITE_P(Drawgraph, HistoryCounts,
                         ::testing::Values(0, 1, 7, 20, 21, 100));

TEST(Drawgraph, NewestResultStandsAtTwentyAndOldestDrawnAtOne) {
  for (const int count : {21, 100}) {
    RecordingGraphics graphics;
    drawgraph(chart_data(0.8f, 0.02f, count), graphics);
    std::vector<std::string> discs;
    for (const std::string& call : graphics.drawing()) {
      if (call.rfind("igrcircle", 0) == 0) discs.push_back(call);
    }
    ASSERT_EQ(discs.size(), 20u) << count;
    // For 21 results the oldest drawn is entry 2, 0.702 = 0.7 + 0.001 × (21 − 19), and the newest
    // is 0.721.
    EXPECT_EQ(discs.front(), describe(cmd::Circle{1.0f, f(0.7 + 0.001 * (count - 19)), 0.08f}));
    EXPECT_EQ(discs.back(), describe(cmd::Circle{20.0f, f(0.7 + 0.001 * count), 0.08f}));
  }
}

TEST(Drawgraph, NumberAndDigitsOfYTicksFollowTheSinglePrecisionRunningSum) {
  struct Case {
    float cible, e;
    std::vector<std::string> labels;
  };
  // With cible 1.0 and e 0.01 there are nine ticks, since the sum reaches y_max and the tick loop
  // needs it strictly below; with 0.025 the half-way ticks show their lower label, the digits
  // coming from the stored float.
  const Case cases[] = {
      {0.8f, 0.02f, {"0.72", "0.74", "0.76", "0.78", "0.80", "0.82", "0.84", "0.86", "0.88", "0.90"}},
      {1.0f, 0.01f, {"0.96", "0.97", "0.98", "0.99", "1.00", "1.01", "1.02", "1.03", "1.04"}},
      {0.75f, 0.025f, {"0.65", "0.67", "0.70", "0.72", "0.75", "0.77", "0.80", "0.82", "0.85", "0.87"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(y_tick_labels(chart_data(c.cible, c.e, 5)), c.labels) << c.cible << " " << c.e;
  }
}

// For e = 0, y_min equals y_max, and for e < 0 it lies above it; the first tick is then not below
// y_max, so no y ticks are drawn.
TEST(Drawgraph, ZeroOrNegativeDeviationDrawsNoYTicksButTheRestOfTheChart) {
  for (const float e : {0.0f, -0.02f}) {
    const ChartData data = chart_data(0.8f, e, 3);
    EXPECT_EQ(drawn(data), expected_calls(data, {})) << e;
  }
}

// With e negative, the lines start at cible − 4e, about 0.88, and go down by 0.02, so the "−3e"
// line comes out above the "+3e" line.
TEST(Drawgraph, NegativeDeviationPutsTheMinusThreeLineHighest) {
  RecordingGraphics graphics;
  drawgraph(chart_data(0.8f, -0.02f, 0), graphics);
  std::vector<std::pair<std::string, float>> labels;
  for (const DrawCommand& command : graphics.display_list()) {
    if (const auto* out = std::get_if<cmd::CharOut>(&command)) {
      // Only the control-line labels are written at x 21.7.
      if (out->x == 21.7f) labels.emplace_back(out->text, out->y);
    }
  }
  ASSERT_EQ(labels.size(), 7u);
  EXPECT_EQ(labels.front().first, " - 3 e ");
  EXPECT_EQ(labels.back().first, " + 3 e ");
  EXPECT_GT(labels.front().second, labels.back().second);
}

TEST(Drawgraph, TickLoopEndsWhenTheStepNoLongerMovesTheValue) {
  // Near 256 the spacing of single-precision values is about 3e-5: adding
  // 1e-5 leaves 256 unchanged while the top of the axis lies above it.
  RecordingGraphics graphics;
  graphics.max_drawing_calls = 10000;
  const ChartData data = chart_data(256.0f, 0.00001f, 2);
  ASSERT_NO_THROW(drawgraph(data, graphics));
  const std::vector<std::string> labels = y_tick_labels(graphics.display_list());
  ASSERT_FALSE(labels.empty());
  // The loop stops once the sum no longer grows, so only a few ticks appear, not an endless run.
  EXPECT_LE(labels.size(), 10u);
  EXPECT_EQ(labels.back(), "****");  // 256.00 does not fit F4.2
}

TEST(Iaxes, TickLabelsFollowTheFieldRules) {
  struct Case {
    float ymin, ymax, ystep;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {5.0f, 30.0f, 6.0f, {"****", "****", "****", "****"}},  // 11.00 and up
      {-2.5f, 0.1f, 2.0f, {"-.50"}},                          // no 0 before the point
      {-0.014f, 0.1f, 0.01f, {"0.00", "0.01", "0.02", "0.03", "0.04", "0.05",
                              "0.06", "0.07", "0.08", "0.09", "0.10"}},  // -0.004: no sign
  };
  // Calls iaxes directly, with the same x axis that drawgraph uses.
  for (const Case& c : cases) {
    RecordingGraphics graphics;
    iaxes(graphics, 0.0f, 21.0f, 1.0f, c.ymin, c.ymax, c.ystep, "t");
    EXPECT_EQ(y_tick_labels(graphics.display_list()), c.labels) << c.ymin;
  }
}

}  // namespace
}  // namespace chart
