/*
 * Builds the seven control limits as a running sum, averages the newest results into a target, and
 * judges a day's result by trying the rules in a fixed order, where the first rule that fires
 * decides. judge expects limits that control_limits built from the same cible and e. It takes its
 * newest results from the end of the history, which is kept oldest first.
 */
#include "refcontrol/control_rules.h"

#include <algorithm>
#include <cmath>

namespace refcontrol {

ControlLimits control_limits(double cible, double e) {
  ControlLimits limits{};
  // Starting one e below L1 and adding e before each store gives L1 = cible - 3e up to L7 = cible
  // + 3e. For cible 1 and e 0.25 the limits run 0.25, 0.5, ..., 1.75.
  double t = cible - 4.0 * e;
  for (double& limit : limits) {
    t = t + e;
    limit = t;
  }
  return limits;
}

double mean_target(std::span<const qc::HistoryRecord> history) {
  const std::size_t count = history.size();
  // With 15 records the sum runs over indices 5 to 14 and is divided by 10. With none, the result
  // is 0.0 / 0.0, a NaN.
  const std::size_t first = count >= 10 ? count - 10 : 0;
  const double divisor = count >= 10 ? 10.0 : static_cast<double>(count);
  double sum = 0.0;
  for (std::size_t i = first; i < count; ++i) sum = sum + history[i].result;
  return sum / divisor;
}

namespace {

// The larger of the counts of `values` strictly above `high` and strictly
// below `low`.
int side_count(std::span<const double> values, double low, double high) {
  const auto above = std::count_if(values.begin(), values.end(),
                                   [high](double v) { return v > high; });
  const auto below = std::count_if(values.begin(), values.end(),
                                   [low](double v) { return v < low; });
  return static_cast<int>(std::max(above, below));
}

}  // namespace

Judgement judge(double cible, double e, const ControlLimits& limits,
                double day_value, std::span<const qc::HistoryRecord> history) {
  const double day_deviation = cible - day_value;
  // With e = 0 only an exact hit passes. With e < 0 this test never holds and the next one always
  // does, so every value is refused under rule_1_3e.
  if (std::fabs(day_deviation) <= 2.0 * e) return {Rule::rule_1_2e, true};
  if (std::fabs(day_deviation) > 3.0 * e) return {Rule::rule_1_3e, false};

  // V1 is the day's value, V2 .. V10 the nine newest results, newest first.
  std::array<double, 10> recent{};
  recent[0] = day_value;
  const std::size_t count = history.size();
  for (std::size_t k = 1; k < recent.size(); ++k) {
    // history[count - 1] is the newest record, so the history must hold at least nine records
    // here.
    recent[k] = history[count - k].result;
  }
  const double newest = recent[1];
  const double l2 = limits[1], l3 = limits[2], l4 = limits[3];
  const double l5 = limits[4], l6 = limits[5];

  // From here on, the deviation lies between 2e and 3e. L6 and L2 stand at cible + 2e and cible -
  // 2e.
  if ((day_value > l6 && newest > l6) || (day_value < l2 && newest < l2)) {
    return {Rule::rule_2_2e, false};
  }
  if ((day_value > l6 && newest < l2) || (newest > l6 && day_value < l2)) {
    return {Rule::rule_diff_4e, false};
  }
  if (side_count(std::span(recent).first(4), l3, l5) == 4) {
    return {Rule::rule_4_1e, false};
  }
  // A value equal to L4 counts on neither side.
  if (side_count(recent, l4, l4) == 10) return {Rule::rule_10_c, false};
  return {Rule::none_violated, true};
}

}  // namespace refcontrol
