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
constexpr int kMostSamplesWithCoefficients = 80;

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

}  // namespace

void cor_reg(Report& report, const double* q, const double* syy, int n) {
  const PlotLayouts& l = layouts();

  // Sums and extremes, one term at a time in index order.
  double sum_x = 0.0, sum_y = 0.0, sum_xx = 0.0, sum_yy = 0.0, sum_xy = 0.0;
  double x_max = 0.0, y_max = 0.0;
  double x_min = 999999.0, y_min = 999999.0;
  for (int i = 0; i < n; ++i) {
    if (q[i] > x_max) x_max = q[i];
    if (syy[i] > y_max) y_max = syy[i];
    if (q[i] < x_min) x_min = q[i];
    if (syy[i] < y_min) y_min = syy[i];
    sum_xx = sum_xx + q[i] * q[i];
    sum_yy = sum_yy + syy[i] * syy[i];
    sum_xy = sum_xy + q[i] * syy[i];
    sum_x = sum_x + q[i];
    sum_y = sum_y + syy[i];
  }
  const double count = static_cast<double>(n);
  const double ss_x = sum_xx - (sum_x * sum_x) / count;
  const double ss_y = sum_yy - (sum_y * sum_y) / count;
  const double sp_xy = sum_xy - (sum_x * sum_y) / count;
  const double x0 = 0.99 * x_min;
  const double x1 = 1.01 * x_max;
  const double y0 = 0.99 * y_min;
  const double y1 = 1.01 * y_max;
  const double dx = (x1 - x0) * 0.0125;
  const double dy = (y1 - y0) * 0.025;

  // The coefficient page.
  report.new_page();
  report.write(l.title);
  report.write(l.quantile_heading);
  std::vector<qc::OutItem> values;
  values.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
  for (int i = 0; i < n; ++i) values.emplace_back(q[i]);
  report.write(l.value_list, values);
  report.write(l.syy_heading);
  values.clear();
  for (int i = 0; i < n; ++i) values.emplace_back(syy[i]);
  report.write(l.value_list, values);

  const double b = sum_xy / sum_xx;
  if (n > kMostSamplesWithCoefficients) report.write(l.extra_page);
  report.write(l.slope, {b});
  const double r = sp_xy / std::sqrt(ss_x * ss_y);
  report.write(l.correlation, {r});
  report.write(l.root_of_slope, {std::sqrt(b)});

  // Grid bounds by repeated addition (index 0 unused: bounds count from 1).
  std::array<double, kColumns + 2> x_bounds{};
  std::array<double, kRows + 2> y_bounds{};
  const double s = x0 - (dx + dx);
  x_bounds[1] = s + dx;
  for (int j = 2; j <= kColumns + 1; ++j) x_bounds[j] = x_bounds[j - 1] + dx;
  const double t = y0 - dy;
  y_bounds[1] = t + dy;
  for (int k = 2; k <= kRows + 1; ++k) y_bounds[k] = y_bounds[k - 1] + dy;

  report.write(l.top_frame);

  static constexpr char kCountMarks[] = "*23456789";
  std::array<char, kColumns> cells{};
  std::array<qc::OutItem, kColumns + 1> row_items{};
  // The quantiles of the points in the row's band. A point counts in a cell
  // when both its band test and its cell test hold; taking the band test
  // first leaves only a few points to test against the 81 cells.
  std::vector<double> band_q;
  band_q.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
  for (int row = 1; row <= kRows; ++row) {
    const int k = kRows + 2 - row;  // the band's upper bound
    const double below = y_bounds[k - 1];
    const double above = y_bounds[k];
    const double x_line = ((below + above) * 0.5) * 2500.0;
    band_q.clear();
    for (int i = 0; i < n; ++i) {
      if (below <= syy[i] && syy[i] < above) band_q.push_back(q[i]);
    }
    for (int c = 1; c <= kColumns; ++c) {
      const double left = x_bounds[c];
      const double right = x_bounds[c + 1];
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
    if (row % kLabelledRowEvery == 0) {
      row_items[0] = above;
      for (int c = 0; c < kColumns; ++c) {
        row_items[c + 1] = std::string_view(&cells[c], 1);
      }
      report.write(labelled_row_for(l, above), row_items);
    } else {
      for (int c = 0; c < kColumns; ++c) {
        row_items[c] = std::string_view(&cells[c], 1);
      }
      report.write(l.plain_row,
                   std::span<const qc::OutItem>(row_items.data(), kColumns));
    }
  }

  {
    std::array<qc::OutItem, kXLabels> labels{};
    for (int j = 0; j < kXLabels; ++j) {
      labels[j] = x_bounds[2 + kCellsPerTick * j];
    }
    report.write(l.bottom_frame, labels);
  }
  report.write(l.closing);
}

}  // namespace series
