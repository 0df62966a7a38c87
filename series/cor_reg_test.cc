#include "series/cor_reg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/runtime.h"
#include "tests/support/lab.h"
#include "tests/support/text.h"

namespace series {
namespace {

constexpr const char* kStamp = "2001-03-03 T 14:05";

// The top and bottom frame lines of the plot.
const std::string kFrame = std::string(12, ' ') +
                           "+---------+---------+---------+---------+" +
                           "---------+---------+---------+---------+";

// Runs cor_reg on a freshly created report and returns the report's bytes.
std::string plot_page(const std::vector<double>& q,
                      const std::vector<double>& syy, int& page_number) {
  qc::test::TempLab lab;
  qc::MemoryConsole console;
  qc::Runtime runtime(console, qc::test::fixed_clock(qc::test::kTestReading),
                      lab.path());
  runtime.open_file(qc::kReportUnit, "r.doc", qc::FilePosition::start,
                    qc::RecordStyle::carriage_control);
  qc::ReportFile file(runtime);
  Report report(file, kStamp);
  report.page_number() = page_number;
  cor_reg(report, q, syy);
  page_number = report.page_number();
  file.close();
  EXPECT_EQ(console.screen(), "");
  EXPECT_EQ(console.error(), "");
  const std::string bytes = lab.read("r.doc");
  EXPECT_TRUE(bytes.ends_with("\r\n")) << "report does not end with CR LF";
  return bytes;
}

// The report's lines without their CR LF; a form feed stays in front of the
// line it opens.
using qc::test::lines_of;

// The 41 plot rows: the lines between the two frame lines.
std::vector<std::string> plot_rows(const std::vector<std::string>& lines) {
  const auto top = std::find(lines.begin(), lines.end(), kFrame);
  if (top == lines.end() || lines.end() - top < 43) {
    ADD_FAILURE() << "no plot frame";
    return std::vector<std::string>(41);
  }
  EXPECT_EQ(*(top + 42), kFrame);
  return std::vector<std::string>(top + 1, top + 42);
}

// Cell c (1 to 81) of a plot row.
char cell(const std::string& row, int c) {
  const std::size_t at = static_cast<std::size_t>(11 + c);
  return at < row.size() ? row[at] : '?';
}

// 81 cells, blank but for the given marks (cell number, character).
std::string cells(std::initializer_list<std::pair<int, char>> marks) {
  std::string row(81, ' ');
  for (const auto& [c, mark] : marks)
    row[static_cast<std::size_t>(c - 1)] = mark;
  return row;
}

std::string bar_row(const std::string& cells81) {
  return "       \xA6    " + cells81 + "   \xA6";
}

std::string plus_row(const std::string& label, const std::string& cells81) {
  return label + " +    " + cells81 + "   +";
}

// Six points on a grid chosen so that every bound and line position can be
// worked out by hand: x from 1 to 7 gives x0 = 0.99, x1 = 7.07 and columns
// 0.076 wide; y from 0.001 to 0.003 gives y0 = 0.00099, y1 = 0.00303 and
// rows 0.000051 high. The line y = 0.0004 x crosses row r at
// xline = 2.475 + (41.5 - r) * 0.1275, inside the plot from row 6 down.
TEST(CorReg, WholePageOfASmallSeries) {
  const std::vector<double> q{1.0, 2.0, 3.0, 3.01, 6.27, 7.0};
  const std::vector<double> syy{0.001, 0.0012, 0.002, 0.002, 0.0025, 0.003};
  int page_number = 4;
  const std::string bytes = plot_page(q, syy, page_number);
  EXPECT_EQ(page_number, 5);

  std::vector<std::string> expected{
      "\f" + std::string(78, ' ') + "2001-03-03 T 14:05   Page  5",
      "    Evaluation graphique, r\xE9gression de Syy sur les quantiles khi-2",
      "    ***************************************************************",
      "",
      "    Valeurs des quantiles (axe horizontal).",
      "",
      "      1.00000  2.00000  3.00000  3.01000  6.27000  7.00000",
      "",
      "    Valeurs tri\xE9"
      "es des Syy (axe vertical); 'Syy' est la somme des",
      "    carr\xE9s des \xE9"
      "carts des 4 valeurs 'y' pour un \xE9"
      "chantillon.",
      "",
      "      0.00100  0.00120  0.00200  0.00200  0.00250  0.00300",
      "",
      "",
      "     Coefficient de r\xE9gression 'b' [Syy = b * quant]  :    0.000468",
      "",
      "     Coefficient de corr\xE9lation 'r'                   :    0.953149",
      "",
      "     Ecart-type selon graphique [= racine de 'b']     :    0.021628",
      "",
      "",
      kFrame,
  };
  // Rows 1 to 41, top down: "o" where the line crosses the row, the points
  // (1, 0.001) row 41 cell 2; (2, 0.0012) row 37 cell 15; (3, 0.002) and
  // (3.01, 0.002) together in row 22 cell 28; (6.27, 0.0025) row 12 cell 71,
  // on the line's own cell; (7, 0.003) row 2 cell 81.
  const std::vector<std::string> rows{
      bar_row(cells({})),                      // 1
      bar_row(cells({{81, '*'}})),             // 2
      bar_row(cells({})),                      // 3
      plus_row("0.0029", cells({})),           // 4
      bar_row(cells({})),                      // 5
      bar_row(cells({{81, 'o'}})),             // 6
      bar_row(cells({{79, 'o'}})),             // 7
      plus_row("0.0027", cells({{77, 'o'}})),  // 8
      bar_row(cells({{76, 'o'}})),             // 9
      bar_row(cells({{74, 'o'}})),             // 10
      bar_row(cells({{72, 'o'}})),             // 11
      plus_row("0.0025", cells({{71, '*'}})),  // 12
      bar_row(cells({{69, 'o'}})),             // 13
      bar_row(cells({{67, 'o'}})),             // 14
      bar_row(cells({{65, 'o'}})),             // 15
      plus_row("0.0023", cells({{64, 'o'}})),  // 16
      bar_row(cells({{62, 'o'}})),             // 17
      bar_row(cells({{60, 'o'}})),             // 18
      bar_row(cells({{59, 'o'}})),             // 19
      plus_row("0.0021", cells({{57, 'o'}})),  // 20
      bar_row(cells({{55, 'o'}})),             // 21
      bar_row(cells({{28, '2'}, {54, 'o'}})),  // 22
      bar_row(cells({{52, 'o'}})),             // 23
      plus_row("0.0019", cells({{50, 'o'}})),  // 24
      bar_row(cells({{49, 'o'}})),             // 25
      bar_row(cells({{47, 'o'}})),             // 26
      bar_row(cells({{45, 'o'}})),             // 27
      plus_row("0.0017", cells({{44, 'o'}})),  // 28
      bar_row(cells({{42, 'o'}})),             // 29
      bar_row(cells({{40, 'o'}})),             // 30
      bar_row(cells({{39, 'o'}})),             // 31
      plus_row("0.0015", cells({{37, 'o'}})),  // 32
      bar_row(cells({{35, 'o'}})),             // 33
      bar_row(cells({{34, 'o'}})),             // 34
      bar_row(cells({{32, 'o'}})),             // 35
      plus_row("0.0013", cells({{30, 'o'}})),  // 36
      bar_row(cells({{15, '*'}, {29, 'o'}})),  // 37
      bar_row(cells({{27, 'o'}})),             // 38
      bar_row(cells({{25, 'o'}})),             // 39
      plus_row("0.0011", cells({{24, 'o'}})),  // 40
      bar_row(cells({{2, '*'}, {22, 'o'}})),   // 41
  };
  expected.insert(expected.end(), rows.begin(), rows.end());
  const std::vector<std::string> tail{
      kFrame,
      "           0.9900    1.7500    2.5100    3.2700    4.0300    4.7900"
      "    5.5500    6.3100    7.0700",
      "",
      "",
      "    Les valeurs '*' devraient se situer en dessous de la ligne "
      "[y = 0.0004 * x], indiqu\xE9"
      "e par 'o'.",
      "",
      "    Un mauvais alignement des valeurs '*' indiquerait une "
      "inhomog\xE9n\xE9it\xE9 de la s\xE9rie.",
      "",
      "    Des points, au cadran NE, en dessus de la ligne indiqu\xE9"
      "e par 'o', repr\xE9senteraient",
      "    des \xE9"
      "chantillons dont la dispersion serait anormalement \xE9lev\xE9"
      "e.",
  };
  expected.insert(expected.end(), tail.begin(), tail.end());

  const std::vector<std::string> lines = lines_of(bytes);
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  }
  std::string whole;
  for (const std::string& line : expected) whole += line + "\r\n";
  EXPECT_EQ(bytes, whole);
}

// Groups of 1, 2, 9, 10 and 12 points, each group on one spot of the grid
// of the small series above.
TEST(CorReg, CellsCountTheirPoints) {
  struct Group {
    int size;
    double x, y;
    int row, cell;
    char mark;
  };
  const std::vector<Group> groups{
      {1, 1.0, 0.001, 41, 2, '*'},    {2, 2.0, 0.0012, 37, 15, '2'},
      {9, 3.0, 0.002, 22, 28, '9'},   {10, 4.0, 0.0022, 18, 41, 'p'},
      {12, 5.0, 0.0025, 12, 54, 'p'}, {1, 7.0, 0.003, 2, 81, '*'},
  };
  std::vector<double> q, syy;
  for (const Group& g : groups) {
    q.insert(q.end(), static_cast<std::size_t>(g.size), g.x);
    syy.insert(syy.end(), static_cast<std::size_t>(g.size), g.y);
  }
  int page_number = 1;
  const std::vector<std::string> rows =
      plot_rows(lines_of(plot_page(q, syy, page_number)));
  for (const Group& g : groups) {
    EXPECT_EQ(cell(rows[static_cast<std::size_t>(g.row - 1)], g.cell), g.mark)
        << g.size << " points in row " << g.row;
  }
  // Nothing else but the line's "o".
  int marks = 0;
  for (const std::string& row : rows) {
    for (int c = 1; c <= 81; ++c) {
      if (cell(row, c) != ' ' && cell(row, c) != 'o') ++marks;
    }
  }
  EXPECT_EQ(marks, static_cast<int>(groups.size()));
}

// A point on a column bound belongs to the cell left of it; a point on a
// row bound to the row above it. The bounds are built as the plot builds
// them, by repeated addition from the same extremes.
TEST(CorReg, PointsOnBoundsGoLeftAndUp) {
  const double x0 = 0.99 * 1.0, x1 = 1.01 * 7.0;
  const double y0 = 0.99 * 0.001, y1 = 1.01 * 0.003;
  const double dx = (x1 - x0) * 0.0125, dy = (y1 - y0) * 0.025;
  std::vector<double> x_bounds{x0 - (dx + dx)};  // index 0: the start s
  for (int j = 1; j <= 82; ++j) x_bounds.push_back(x_bounds.back() + dx);
  std::vector<double> y_bounds{y0 - dy};
  for (int k = 1; k <= 42; ++k) y_bounds.push_back(y_bounds.back() + dy);

  // x_bounds[30] is the right bound of cell 29; y_bounds[21] the lower
  // bound of the band of row 43 - 22 = 21.
  const std::vector<double> q{1.0, x_bounds[30], 7.0};
  const std::vector<double> syy{0.001, y_bounds[21], 0.003};
  int page_number = 1;
  const std::vector<std::string> rows =
      plot_rows(lines_of(plot_page(q, syy, page_number)));
  EXPECT_EQ(cell(rows[20], 29), '*');
  EXPECT_NE(cell(rows[20], 30), '*');
  EXPECT_NE(cell(rows[21], 29), '*');
  EXPECT_NE(cell(rows[21], 30), '*');
}

// Whatever the series, each point stands in exactly one cell, counted there
// once, and the line marks at most one cell of a row. The series are drawn
// sparse enough that no cell reaches the "p" of ten points.
TEST(CorReg, EveryPointIsCountedOnceAndTheLineOncePerRow) {
  std::mt19937_64 rng(20010303);
  for (int n : {6, 7, 40, 80, 81, 150, 300}) {
    std::vector<double> q, syy;
    std::uniform_real_distribution<double> y(1e-5, 4e-3);
    double x = 0.2;
    for (int i = 0; i < n; ++i) {
      x += 0.05 + 0.001 * static_cast<double>(rng() % 100);
      q.push_back(x);
      syy.push_back(y(rng));
    }
    std::sort(syy.begin(), syy.end());
    int page_number = 1;
    const std::vector<std::string> rows =
        plot_rows(lines_of(plot_page(q, syy, page_number)));
    int points = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      int lines = 0;
      for (int c = 1; c <= 81; ++c) {
        const char mark = cell(rows[r], c);
        if (mark == 'o') ++lines;
        if (mark == '*') ++points;
        if (mark >= '2' && mark <= '9') points += mark - '0';
        ASSERT_NE(mark, 'p') << "n " << n;
      }
      EXPECT_LE(lines, 1) << "n " << n << " row " << r + 1;
    }
    EXPECT_EQ(points, n);
  }
}

// Every Syy 0: no vertical range, no point drawn, labels 0.0000, r = 0/0.
TEST(CorReg, AllSyyZero) {
  const std::vector<double> q{0.1, 0.5, 1.0, 2.0, 5.0, 10.0};
  const std::vector<double> syy(6, 0.0);
  int page_number = 1;
  const std::vector<std::string> lines =
      lines_of(plot_page(q, syy, page_number));
  EXPECT_EQ(page_number, 2);
  const auto line_with = [&](const std::string& start) {
    for (const std::string& line : lines) {
      if (line.rfind(start, 0) == 0) return line;
    }
    return std::string("<missing>");
  };
  EXPECT_EQ(
      line_with("     Coefficient de r\xE9gression"),
      "     Coefficient de r\xE9gression 'b' [Syy = b * quant]  :    0.000000");
  EXPECT_EQ(
      line_with("     Coefficient de corr"),
      "     Coefficient de corr\xE9lation 'r'                   :   -NaN     ");
  EXPECT_EQ(
      line_with("     Ecart-type selon"),
      "     Ecart-type selon graphique [= racine de 'b']     :    0.000000");
  // x0 = 0.099 and dx = 0.1250125: the first bound is negative, so the line
  // at x = 0 stands in cell 1 of every row.
  const std::vector<std::string> rows = plot_rows(lines);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string expected_cells = cells({{1, 'o'}});
    if ((r + 1) % 4 == 0) {
      EXPECT_EQ(rows[r], plus_row("0.0000", expected_cells)) << "row " << r + 1;
    } else {
      EXPECT_EQ(rows[r], bar_row(expected_cells)) << "row " << r + 1;
    }
  }
}

// Where the line at x = 0 of an all-zero Syy stands: in cell 1 when the
// first bound is negative, also when x = 0 is exactly the second bound (the
// smallest quantile 0 gives x0 = 0, and x_bounds(2) = (-dx + dx) = 0 is
// the closed right end of cell 1); nowhere when the first bound is positive.
TEST(CorReg, LineOfAllZeroSyyAgainstTheFirstBounds) {
  struct Case {
    std::vector<double> q;
    std::string row_cells;
  };
  const std::vector<Case> cases{
      {{0.0, 0.5, 1.0, 2.0, 5.0, 10.0}, cells({{1, 'o'}})},
      {{1.0, 2.0, 3.0, 4.0, 5.0, 7.0}, cells({})},
  };
  for (const Case& c : cases) {
    int page_number = 1;
    const std::vector<std::string> rows = plot_rows(
        lines_of(plot_page(c.q, std::vector<double>(6, 0.0), page_number)));
    EXPECT_EQ(rows[0], bar_row(c.row_cells)) << "smallest x " << c.q[0];
    EXPECT_EQ(rows[40], bar_row(c.row_cells)) << "smallest x " << c.q[0];
  }
}

// From 81 points on, the coefficients go to a page of their own: a form
// feed, five empty lines, no header, and the page is not counted.
TEST(CorReg, EightyOnePointsBeginAnUnnumberedPage) {
  for (int n : {80, 81}) {
    std::vector<double> q, syy;
    for (int i = 1; i <= n; ++i) {
      q.push_back(0.1 * i);
      syy.push_back(0.0001 * i);
    }
    int page_number = 7;
    const std::string bytes = plot_page(q, syy, page_number);
    EXPECT_EQ(page_number, 8) << "n " << n;
    const std::vector<std::string> lines = lines_of(bytes);
    ASSERT_GT(lines.size(), 30u);
    EXPECT_EQ(lines[0],
              "\f" + std::string(78, ' ') + "2001-03-03 T 14:05   Page  8");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), n == 80 ? 1 : 2)
        << "n " << n;

    // Each listing: 8 full lines, and for 81 a ninth with one value.
    const std::size_t listing_lines = n == 80 ? 8 : 9;
    const std::size_t after = 6 + listing_lines + 4 + listing_lines;
    EXPECT_EQ(lines[6 + listing_lines - 1],
              n == 80 ? "      7.10000  7.20000  7.30000  7.40000  7.50000  "
                        "7.60000  7.70000  7.80000  7.90000  8.00000"
                      : "      8.10000")
        << "n " << n;
    std::vector<std::string> expected_between;
    if (n == 81) expected_between = {"\f", "", "", "", "", ""};
    expected_between.insert(expected_between.end(), {"", ""});
    for (std::size_t i = 0; i < expected_between.size(); ++i) {
      EXPECT_EQ(lines[after + i], expected_between[i])
          << "n " << n << " line " << after + i + 1;
    }
    EXPECT_EQ(lines[after + expected_between.size()].rfind(
                  "     Coefficient de r\xE9gression 'b'", 0),
              0u)
        << "n " << n;
  }
}

// Row labels whose F7.4 text would reach the control column: 10 or more
// (also from 9.99995 on, which rounds to 10.0000), negative, not a number.
// They are written in columns 2 to 7 with as many decimals as fit, so no
// label starts a page or loses its first character.
TEST(CorReg, WideRowLabelsKeepTheControlColumnBlank) {
  struct Case {
    const char* what;
    std::vector<double> syy;
    std::vector<std::string> labels;  // rows 4, 8, ..., 40
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases{
      // y0 = 1.98, dy = 0.2535: labels 1.98 + (42 - r) * 0.2535.
      {"ten and more",
       {2.0, 4.0, 6.0, 8.0, 10.0, 12.0},
       {"11.613", "10.599", "9.5850", "8.5710", "7.5570", "6.5430", "5.5290",
        "4.5150", "3.5010", "2.4870"}},
      // y0 = 0.99, y1 = 10.474205: row 4's label 9.99999475 rounds to
      // 10.0000 in F7.4.
      {"just below ten",
       {1.0, 2.0, 3.0, 4.0, 5.0, 10.3705},
       {"10.000", "9.0516", "8.1032", "7.1547", "6.2063", "5.2579", "4.3095",
        "3.3611", "2.4126", "1.4642"}},
      // y0 = -0.99, dy = 0.05: labels -0.99 + (42 - r) * 0.05.
      {"negative",
       {-1.0, -0.5, 0.0, 0.25, 0.5, 1.0},
       {"0.9100", "0.7100", "0.5100", "0.3100", "0.1100", "-.0900", "-.2900",
        "-.4900", "-.6900", "-.8900"}},
  };
  for (const Case& c : cases) {
    const std::vector<double> q{1.0, 2.0, 3.0, 4.0, 5.0, 7.0};
    int page_number = 1;
    const std::string bytes = plot_page(q, c.syy, page_number);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 1) << c.what;
    const std::vector<std::string> rows = plot_rows(lines_of(bytes));
    for (std::size_t i = 0; i < 10; ++i) {
      EXPECT_EQ(rows[4 * i + 3].substr(0, 8), c.labels[i] + " +")
          << c.what << ", row " << 4 * i + 4;
    }
  }

  // An infinite Syy makes every bound a NaN.
  {
    const std::vector<double> q{1.0, 2.0, 3.0, 4.0, 5.0, 7.0};
    const std::vector<double> syy{0.001, 0.002, 0.003, 0.004, 0.005, inf};
    int page_number = 1;
    const std::string bytes = plot_page(q, syy, page_number);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 1);
    const std::vector<std::string> rows = plot_rows(lines_of(bytes));
    for (std::size_t r = 3; r < 41; r += 4) {
      const std::string label = rows[r].substr(0, 8);
      EXPECT_TRUE(label == "-NaN   +" || label == "NaN    +")
          << "row " << r + 1 << ": " << label;
    }
  }
}

}  // namespace
}  // namespace series
