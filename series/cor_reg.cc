#include "series/cor_reg.h"

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/compose.h"
#include "common/encoding.h"
#include "common/layout.h"

namespace series {

namespace {

constexpr int kColumns = 81;  // cells per plot row
constexpr int kRows = 41;     // plot rows
// Every fourth row, counted from the top, carries its label.
constexpr int kLabelledRowEvery = 4;
// The frame has a "+" above every tenth cell, from the first; the x labels
// stand under them, each the right bound of its cell.
constexpr int kCellsPerTick = 10;
constexpr int kXLabels = (kColumns - 1) / kCellsPerTick + 1;
// Up to this many samples, the two lists of values leave room for the
// coefficients on the same page; longer series push them onto a page of
// their own, which has no header and is not counted.
constexpr std::size_t kMostSamplesWithCoefficients = 80;

// The minima of the points start above any quantile or Syy of a series.
constexpr double kMinimumStart = 999999.0;
// The plot reaches one percent beyond the smallest and the largest value on
// each axis (the values are not negative).
constexpr double kRangeBelow = 0.99;
constexpr double kRangeAbove = 1.01;
// The range is cut into 80 column steps and 40 row steps, each taken as a
// product with the fraction: one cell more on each axis (the first column,
// left of the range, and the top row, above it) makes the plot's margins.
constexpr double kColumnStep = 0.0125;  // 1/80
constexpr double kRowStep = 0.025;      // 1/40
// The reference line y = 0.0004 x: the Syy that a series of the greatest
// acceptable standard deviation, 0.02 g/kg, gives per unit of the
// chi-square quantile (0.02 squared). A row's line stands at the quantile
// where the line meets the middle of its band, 2500 = 1 / 0.0004 times the
// Syy there.
constexpr double kLineQuantilePerSyy = 2500.0;

// The layouts of the page, parsed once.
struct PlotLayouts {
  qc::Layout title{qc::cp1252(
      R"L((5X, "Evaluation graphique, régression de Syy sur les quantiles khi-2",)L"
      R"L( /, 5X, "***************************************************************"))L")};
  qc::Layout quantile_heading{
      qc::cp1252(R"L((/, 5X, "Valeurs des quantiles (axe horizontal).", /))L")};
  qc::Layout syy_heading{qc::cp1252(
      R"L((/, 5X, "Valeurs triées des Syy (axe vertical); 'Syy' est la somme des",)L"
      R"L( /, 5X, "carrés des écarts des 4 valeurs 'y' pour un échantillon.", /))L")};
  qc::Layout value_list{qc::cp1252("(5X, 10F9.5)")};
  qc::Layout extra_page{qc::cp1252(R"L(("1", /, /, /, /, /))L")};
  qc::Layout slope{qc::cp1252(
      R"L((/, /, 6X, "Coefficient de régression 'b' [Syy = b * quant]  :", T60, F9.6))L")};
  qc::Layout correlation{qc::cp1252(
      R"L((/, 6X, "Coefficient de corrélation 'r'                   :", T60, F9.6))L")};
  qc::Layout root_of_slope{qc::cp1252(
      R"L((/, 6X, "Ecart-type selon graphique [= racine de 'b']     :", T60, F9.6))L")};
  qc::Layout top_frame{qc::cp1252(R"L((/, /, T14, 8("+---------"), "+"))L")};
  qc::Layout labelled_row{
      qc::cp1252(R"L((T1, F7.4, T9, "+", 4X, 81A1, T98, "+"))L")};
  qc::Layout plain_row{qc::cp1252(R"L((T9, "¦", 4X, 81A1, T98, "¦"))L")};
  qc::Layout bottom_frame{
      qc::cp1252(R"L((T14, 8("+---------"), "+", /, T9, 9F10.4))L")};
  qc::Layout closing{qc::cp1252(
      R"L((/, /, 5X, "Les valeurs '*' devraient se situer en dessous de la ligne [y = 0.0004 * x], indiquée par 'o'.",)L"
      R"L( /, /, 5X, "Un mauvais alignement des valeurs '*' indiquerait une inhomogénéité de la série.",)L"
      R"L( /, /, 5X, "Des points, au cadran NE, en dessus de la ligne indiquée par 'o', représenteraient",)L"
      R"L( /, 5X, "des échantillons dont la dispersion serait anormalement élevée."))L")};

  // A row label that does not fit the F7.4 text with a blank first column
  // (10 or more, negative, not a number) would put a character into the
  // control column, where "1" would start a new page and any other
  // character would be lost. Such labels go into columns 2 to 7 instead,
  // with as many decimals as fit (index = decimals).
  qc::Layout label_probe{qc::cp1252("(F7.4)")};
  std::array<qc::Layout, 5> short_label_probe{
      qc::Layout{qc::cp1252("(F6.0)")}, qc::Layout{qc::cp1252("(F6.1)")},
      qc::Layout{qc::cp1252("(F6.2)")}, qc::Layout{qc::cp1252("(F6.3)")},
      qc::Layout{qc::cp1252("(F6.4)")}};
  std::array<qc::Layout, 5> short_labelled_row{
      qc::Layout{qc::cp1252(R"L((T2, F6.0, T9, "+", 4X, 81A1, T98, "+"))L")},
      qc::Layout{qc::cp1252(R"L((T2, F6.1, T9, "+", 4X, 81A1, T98, "+"))L")},
      qc::Layout{qc::cp1252(R"L((T2, F6.2, T9, "+", 4X, 81A1, T98, "+"))L")},
      qc::Layout{qc::cp1252(R"L((T2, F6.3, T9, "+", 4X, 81A1, T98, "+"))L")},
      qc::Layout{qc::cp1252(R"L((T2, F6.4, T9, "+", 4X, 81A1, T98, "+"))L")}};
};

const PlotLayouts& layouts() {
  static const PlotLayouts instance;
  return instance;
}

// The layout of a labelled plot row for the label `value`.
const qc::Layout& labelled_row_for(const PlotLayouts& l, double value) {
  const std::array<qc::OutItem, 1> item{value};
  if (qc::compose_text(l.label_probe, item, 7)[0] == ' ') return l.labelled_row;
  for (int decimals = 4; decimals > 0; --decimals) {
    const std::string text =
        qc::compose_text(l.short_label_probe[decimals], item, 6);
    if (text.find('*') == std::string::npos) {
      return l.short_labelled_row[decimals];
    }
  }
  return l.short_labelled_row[0];  // the widest, asterisks if even that fails
}

// The sums and extremes of the points, each sum one term at a time in
// index order.
struct PointSums {
  double x = 0.0, y = 0.0, xx = 0.0, yy = 0.0, xy = 0.0;
  double x_max = 0.0, y_max = 0.0;
  double x_min = kMinimumStart, y_min = kMinimumStart;
};

PointSums point_sums(std::span<const double> q, std::span<const double> syy) {
  PointSums s;
  for (std::size_t i = 0; i < q.size(); ++i) {
    if (q[i] > s.x_max) s.x_max = q[i];
    if (syy[i] > s.y_max) s.y_max = syy[i];
    if (q[i] < s.x_min) s.x_min = q[i];
    if (syy[i] < s.y_min) s.y_min = syy[i];
    s.xx = s.xx + q[i] * q[i];
    s.yy = s.yy + syy[i] * syy[i];
    s.xy = s.xy + q[i] * syy[i];
    s.x = s.x + q[i];
    s.y = s.y + syy[i];
  }
  return s;
}

// The regression of Syy on the quantile through the origin: its slope b,
// whose root is the standard deviation read from the graph, and the
// correlation r of the points.
struct Regression {
  double slope = 0.0;
  double correlation = 0.0;
};

Regression regression(const PointSums& s, std::size_t n) {
  const double count = static_cast<double>(n);
  const double ss_x = s.xx - (s.x * s.x) / count;
  const double ss_y = s.yy - (s.y * s.y) / count;
  const double sp_xy = s.xy - (s.x * s.y) / count;
  return Regression{s.xy / s.xx, sp_xy / std::sqrt(ss_x * ss_y)};
}

// The bounds of the plot's cells, counted from 1 as the page counts them
// (index 0 unused). Each bound is the previous one plus the step, never the
// start plus a multiple of it: the cell a point falls in depends on those
// roundings.
struct PlotGrid {
  // Cell c spans x_bounds[c] < x <= x_bounds[c + 1]; x_bounds[2] is the
  // left end of the range, x_bounds[kColumns + 1] its right end.
  std::array<double, kColumns + 2> x_bounds{};
  // The band of bounds k - 1 and k spans y_bounds[k - 1] <= y < y_bounds[k];
  // y_bounds[1] is the bottom of the range, y_bounds[kRows] its top.
  std::array<double, kRows + 2> y_bounds{};
};

PlotGrid plot_grid(const PointSums& s) {
  const double x0 = kRangeBelow * s.x_min;
  const double x1 = kRangeAbove * s.x_max;
  const double y0 = kRangeBelow * s.y_min;
  const double y1 = kRangeAbove * s.y_max;
  const double dx = (x1 - x0) * kColumnStep;
  const double dy = (y1 - y0) * kRowStep;
  PlotGrid g;
  const double s_start = x0 - (dx + dx);
  g.x_bounds[1] = s_start + dx;
  for (int j = 2; j <= kColumns + 1; ++j) {
    g.x_bounds[j] = g.x_bounds[j - 1] + dx;
  }
  const double t_start = y0 - dy;
  g.y_bounds[1] = t_start + dy;
  for (int k = 2; k <= kRows + 1; ++k) g.y_bounds[k] = g.y_bounds[k - 1] + dy;
  return g;
}

using RowCells = std::array<char, kColumns>;

// The upper bound of the band of plot row `row` (1 at the top), the label
// of a labelled row.
double band_top(const PlotGrid& g, int row) {
  return g.y_bounds[kRows + 2 - row];
}

// Plot row `row` (1 at the top): the reference line's "o" where it crosses
// the middle of the row's band, and over it the count of the points in each
// cell. `band_q` is working room for the quantiles of the band's points.
RowCells row_cells(const PlotGrid& g, int row, std::span<const double> q,
                   std::span<const double> syy, std::vector<double>& band_q) {
  static constexpr char kCountMarks[] = "*23456789";
  const double below = band_top(g, row + 1);
  const double above = band_top(g, row);
  const double x_line = ((below + above) * 0.5) * kLineQuantilePerSyy;
  // A point counts in a cell when both its band test and its cell test
  // hold; taking the band test first leaves only a few points to test
  // against the cells.
  band_q.clear();
  for (std::size_t i = 0; i < q.size(); ++i) {
    if (below <= syy[i] && syy[i] < above) band_q.push_back(q[i]);
  }
  RowCells cells{};
  for (int c = 1; c <= kColumns; ++c) {
    const double left = g.x_bounds[c];
    const double right = g.x_bounds[c + 1];
    char cell = ' ';
    if (left < x_line && x_line <= right) cell = 'o';
    int points = 0;
    for (const double x : band_q) {
      if (left < x && x <= right) ++points;
    }
    if (points >= 10) {
      cell = 'p';
    } else if (points >= 1) {
      cell = kCountMarks[points - 1];
    }
    cells[c - 1] = cell;
  }
  return cells;
}

// Both lists of values, then the coefficients: on the same page up to
// kMostSamplesWithCoefficients samples, else on a page of their own.
void write_values_and_coefficients(Report& report, const PlotLayouts& l,
                                   std::span<const double> q,
                                   std::span<const double> syy,
                                   const Regression& fit) {
  report.write(l.title);
  report.write(l.quantile_heading);
  std::vector<qc::OutItem> values(q.begin(), q.end());
  report.write(l.value_list, values);
  report.write(l.syy_heading);
  values.assign(syy.begin(), syy.end());
  report.write(l.value_list, values);

  if (q.size() > kMostSamplesWithCoefficients) report.write(l.extra_page);
  report.write(l.slope, {fit.slope});
  report.write(l.correlation, {fit.correlation});
  report.write(l.root_of_slope, {std::sqrt(fit.slope)});
}

// The framed plot, its rows top down, and the x labels under the frame.
void write_plot(Report& report, const PlotLayouts& l, const PlotGrid& g,
                std::span<const double> q, std::span<const double> syy) {
  report.write(l.top_frame);
  std::array<qc::OutItem, kColumns + 1> row_items{};
  std::vector<double> band_q;
  band_q.reserve(q.size());
  for (int row = 1; row <= kRows; ++row) {
    const RowCells cells = row_cells(g, row, q, syy, band_q);
    if (row % kLabelledRowEvery == 0) {
      // Labelled with the upper bound of its own band.
      const double label = band_top(g, row);
      row_items[0] = label;
      for (int c = 0; c < kColumns; ++c) {
        row_items[c + 1] = std::string_view(&cells[c], 1);
      }
      report.write(labelled_row_for(l, label), row_items);
    } else {
      for (int c = 0; c < kColumns; ++c) {
        row_items[c] = std::string_view(&cells[c], 1);
      }
      report.write(l.plain_row,
                   std::span<const qc::OutItem>(row_items.data(), kColumns));
    }
  }

  std::array<qc::OutItem, kXLabels> labels{};
  for (int j = 0; j < kXLabels; ++j) {
    labels[j] = g.x_bounds[2 + kCellsPerTick * j];
  }
  report.write(l.bottom_frame, labels);
}

}  // namespace

void cor_reg(Report& report, std::span<const double> q,
             std::span<const double> syy) {
  const PlotLayouts& l = layouts();
  const PointSums sums = point_sums(q, syy);
  report.new_page();
  write_values_and_coefficients(report, l, q, syy, regression(sums, q.size()));
  write_plot(report, l, plot_grid(sums), q, syy);
  report.write(l.closing);
}

}  // namespace series
