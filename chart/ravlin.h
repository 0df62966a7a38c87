// ravlin: reads the target and the history, opens the chart window, draws
// the control chart once and waits for the operator's exit command.
#pragma once

#include <cstdint>

#include "chart/drawgraph.h"
#include "chart/graphics.h"
#include "common/runtime.h"

namespace chart {

inline constexpr std::int32_t kChartMenuId = 30001;
inline constexpr std::int32_t kExitCommand = 40003;
// The status of a run whose window could not be made: that of a failed
// file operation, so that the failure is not taken for a normal end.
inline constexpr int kWindowFailureStatus = qc::kSevereLevel;

// chart_menu: the one-command menu bar of the chart window.
MenuResource chart_menu();

// window_style: shown maximised, centred 80 % of the screen when restored,
// the chart menu and the title after 24 blanks.
WindowStyle window_style();

// Reads "Cibles.txt" and "Ref_mat.txt", applies the sliding marker and
// fixes the scale. A missing or unreadable record is not an error: what was
// read before it stands.
ChartData read_chart_data(qc::Runtime& runtime);

// Waits until an event brings the exit command; every other event is
// dropped.
void wait_for_exit(Graphics& graphics);

// The whole run.
void run(qc::Runtime& runtime, Graphics& graphics);

}  // namespace chart
