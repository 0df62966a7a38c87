// The control limits and the control rules that judge the day's result of
// the reference material against the target value and its standard
// deviation. Pure functions: no input or output.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/lab_files.h"

namespace refcontrol {

// The fewest history records with which the rules judge the day's result;
// with fewer it is accepted as its own target.
inline constexpr std::int32_t kRulesMinimumCount = 10;

// L1 .. L7: cible - 3e, ..., cible, ..., cible + 3e, each the stored running
// sum t = cible - 4e; t += e, so L4 need not equal cible to the last bit.
using ControlLimits = std::array<double, 7>;
ControlLimits control_limits(double cible, double e);

// Mean of the results of the 10 newest records (all of them when fewer);
// with no record at all it is 0/0, a NaN.
double mean_target(std::span<const qc::HistoryRecord> history);

enum class Rule {
  rule_1_2e,     // within 2e: accepted at once
  rule_1_3e,     // beyond 3e
  rule_2_2e,     // this and the newest result beyond 2e on the same side
  rule_diff_4e,  // this and the newest result beyond 2e on opposite sides
  rule_4_1e,     // the four latest beyond 1e on the same side
  rule_10_c,     // the ten latest on the same side of the target
  none_violated  // between 2e and 3e, no complementary rule violated
};

struct Judgement {
  Rule rule;
  bool accepted;
};

// Judges `day_value` against `cible`, `e` and the limits, with the history
// of at least 10 records (its newest results take part in the rules).
Judgement judge(double cible, double e, const ControlLimits& limits,
                double day_value, std::span<const qc::HistoryRecord> history);

}  // namespace refcontrol
