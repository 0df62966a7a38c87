// The inter-series control chart: the last 20 results of the reference
// material against the target line and the lines at one, two and three
// standard deviations on either side, with axes, ticks and labels.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "chart/graphics.h"
#include "common/lab_files.h"

namespace chart {

using qc::kHistoryCapacity;

// A value evaluated in double precision, stored in single precision.
inline float single(double value) { return static_cast<float>(value); }
inline double wide(float value) { return static_cast<double>(value); }

// chart_data: filled by the program, read by drawgraph.
struct ChartData {
  float y_min = 0.0f;  // cible - 5 e: bottom of the vertical axis
  float y_max = 0.0f;  // cible + 5 e: top of the vertical axis
  std::int32_t history_count = 0;
  std::array<float, kHistoryCapacity> history{};  // results, oldest first
  float cible = 0.0f;
  float e = 0.0f;
};

// Draws the whole chart once into the open window.
void drawgraph(const ChartData& data, Graphics& graphics);

// Sets the user coordinates with margins around the given ranges and draws
// the axes as an L, their ticks with I4 and F4.2 labels, and the title.
void iaxes(Graphics& graphics, float xmin, float xmax, float xstep, float ymin,
           float ymax, float ystep, std::string_view title);

}  // namespace chart
