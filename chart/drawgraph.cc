#include "chart/drawgraph.h"

#include <algorithm>
#include <string>

#include "common/compose.h"
#include "common/encoding.h"
#include "common/layout.h"

namespace chart {

// The chart works in single precision: each expression is evaluated in
// double precision and its result stored as the nearest float, and the tick
// positions and control-line heights are running single-precision sums.
// That decides how many y ticks there are and the digits of their labels.

namespace {

constexpr int kChartPoints = 20;

constexpr std::int32_t kBlack = 223;
constexpr std::int32_t kMagenta = 180;
constexpr std::int32_t kBlue = 159;
constexpr std::int32_t kSolid = 0;
constexpr std::int32_t kDashed = 2;
constexpr std::int32_t kSolidFill = 4;

// Calls draw(tick) for the running single-precision ticks from + step,
// from + 2 step, ... while they lie below `to` (a NaN ends it). The loop
// also ends when adding the step no longer moves the value on: a step below
// half the spacing of single-precision values near the axis would otherwise
// keep it going for ever on the same tick.
template <typename Draw>
void for_each_tick(float from, float to, float step, Draw draw) {
  float tick = single(wide(from) + wide(step));
  while (tick < to) {
    draw(tick);
    const float next = single(wide(tick) + wide(step));
    if (!(next > tick)) break;
    tick = next;
  }
}

}  // namespace

void iaxes(Graphics& g, float xmin, float xmax, float xstep, float ymin,
           float ymax, float ystep, std::string_view title) {
  static const qc::Layout kXLabel{qc::cp1252("(I4)")};
  static const qc::Layout kYLabel{qc::cp1252("(F4.2)")};

  const double margin_x = wide(0.2f) * (wide(xmax) - wide(xmin));
  const double margin_y = wide(0.4f) * (wide(ymax) - wide(ymin));
  g.igrunits(single(wide(xmin) - margin_x), single(wide(ymin) - margin_y),
             single(wide(xmax) + margin_x), single(wide(ymax) + margin_y));

  g.igrlinetype(kSolid);
  g.igrcolourn(kBlack);
  g.igrmoveto(xmin, ymax);
  g.igrlineto(xmin, ymin);
  g.igrlineto(xmax, ymin);

  g.igrcharspacing("p");
  g.igrcharset("h");
  g.igrcharsize(0.8f, 0.8f);
  g.igrcharjustify("c");

  const float x_tick_end = single(wide(ymin) - wide(0.1f) * margin_y);
  const float x_label_y = single(wide(ymin) - wide(0.2f) * margin_y);
  for_each_tick(xmin, xmax, xstep, [&](float tick_x) {
    g.igrmoveto(tick_x, ymin);
    g.igrlineto(tick_x, x_tick_end);
    const qc::OutItem item{static_cast<std::int32_t>(tick_x)};
    const std::string tick_label = qc::compose_text(kXLabel, {&item, 1}, 4);
    g.igrcharout(single(wide(tick_x) - wide(0.2f)), x_label_y, tick_label);
  });

  g.igrcharjustify("r");

  const float y_tick_end = single(wide(xmin) - wide(0.1f) * margin_x);
  const float y_label_x = single(wide(xmin) - wide(0.2f) * margin_x);
  for_each_tick(ymin, ymax, ystep, [&](float tick_y) {
    g.igrmoveto(xmin, tick_y);
    g.igrlineto(y_tick_end, tick_y);
    const qc::OutItem item{tick_y};
    const std::string tick_label = qc::compose_text(kYLabel, {&item, 1}, 4);
    g.igrcharout(y_label_x, tick_y, tick_label);
  });

  g.igrcharjustify("c");
  g.igrcharsize(1.5f, 1.5f);
  g.igrcolourn(kBlack);
  g.igrcharout(single(wide(xmin) + wide(0.5f) * (wide(xmax) - wide(xmin))),
               single(wide(ymax) + wide(0.5f) * margin_y), title);
}

void drawgraph(const ChartData& data, Graphics& g) {
  const std::int32_t history_count =
      std::clamp(data.history_count, 0, kHistoryCapacity);
  const std::int32_t point_count = std::min(history_count, kChartPoints);
  std::array<float, kChartPoints> point_x{};
  std::array<float, kChartPoints> point_y{};
  for (std::int32_t j = 0; j < point_count; ++j) {
    point_y[j] = data.history[history_count - point_count + j];
  }
  for (int k = 0; k < kChartPoints; ++k) point_x[k] = static_cast<float>(k + 1);

  static const std::string kTitle =
      qc::cp1252("Ethanol sanguin, fraction massique");
  static const std::string kUnit = qc::cp1252("g/kg");
  static const std::string kAxisText = qc::cp1252("Lot");
  static const std::string kLineLabels =
      qc::cp1252(" - 3 e  - 2 e  - 1 e  cible  + 1 e  + 2 e  + 3 e ");

  iaxes(g, 0.0f, 21.0f, 1.0f, data.y_min, data.y_max, data.e, kTitle);

  // The unit, just above the top of the vertical axis.
  g.igrcharsize(0.8f, 0.8f);
  g.igrcharout(0.0f, single((wide(data.y_max) + wide(0.115f)) - wide(0.1f)),
               kUnit);

  // The results: a polyline with a disc on each. The first line runs from
  // the first point to itself, under its disc.
  g.igrlinetype(kSolid);
  g.igrmoveto(point_x[0], point_y[0]);
  for (std::int32_t k = 0; k < point_count; ++k) {
    g.igrlineto(point_x[k], point_y[k]);
    g.igrcolourn(kMagenta);
    g.igrfillpattern(kSolidFill, 4);
    g.igrcircle(point_x[k], point_y[k], 0.08f);
  }

  // The seven control lines, from cible - 3e to cible + 3e; the target line
  // solid black, the others dashed blue.
  point_y.fill(single(wide(data.cible) - wide(4.0f) * wide(data.e)));
  for (int i = 1; i <= 7; ++i) {
    g.igrlinetype(kDashed);
    g.igrcolourn(kBlue);
    if (i == 4) {
      g.igrlinetype(kSolid);
      g.igrcolourn(kBlack);
    }
    for (float& y : point_y) y = single(wide(y) + wide(data.e));
    g.igrmoveto(0.0f, point_y[0]);
    for (int k = 0; k < kChartPoints; ++k) g.igrlineto(point_x[k], point_y[k]);
    g.igrcharjustify("r");
    g.igrcharsize(0.7f, 0.7f);
    g.igrcharout(21.7f, point_y[0],
                 std::string_view(kLineLabels).substr(7 * (i - 1), 7));
  }

  g.igrcolourn(kBlack);
  g.igrcharsize(0.8f, 0.8f);
  g.igrcharout(22.0f, data.y_min, kAxisText);
}

}  // namespace chart
