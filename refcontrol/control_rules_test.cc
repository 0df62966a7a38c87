/*
 * Tests the limits, the mean target and judge against cases traced by hand. Each judge case gets
 * limits built by control_limits from its own cible and e, so the rounding of the running sum
 * takes part. Its history holds the case's results in order, oldest first.
 */
#include "refcontrol/control_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "tests/support/case_name.h"

namespace refcontrol {
namespace {

// Only result matters to the functions under test. Date, target and sd are the same filler in
// every record.
std::vector<qc::HistoryRecord> history_of(const std::vector<double>& results) {
  std::vector<qc::HistoryRecord> history;
  for (double r : results) history.push_back({r, "20010101", 0.8, 0.02});
  return history;
}

TEST(ControlLimits, AreExactForAQuarter) {
  EXPECT_EQ(control_limits(1.0, 0.25),
            (ControlLimits{0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75}));
}

TEST(ControlLimits, AreRunningSumsNotMultiples) {
  // 0.8 - 4 * 0.02, then 0.02 added seven times: every limit lies a little
  // above cible + k e, and L4 above the target itself.
  const ControlLimits limits = control_limits(0.8, 0.02);
  // Hex literals fix every bit, so EXPECT_EQ below compares the running sums exactly rather than
  // within a tolerance.
  const ControlLimits expected{0x1.7ae147ae147afp-1, 0x1.851eb851eb853p-1,
                               0x1.8f5c28f5c28f7p-1, 0x1.999999999999bp-1,
                               0x1.a3d70a3d70a3fp-1, 0x1.ae147ae147ae3p-1,
                               0x1.b851eb851eb87p-1};
  EXPECT_EQ(limits, expected);
  EXPECT_GT(limits[3], 0.8);
}

TEST(MeanTarget, TakesTheTenNewestOrAllOfFewer) {
  std::vector<double> results;
  for (int k = 1; k <= 15; ++k) results.push_back(k);
  EXPECT_EQ(mean_target(history_of(results)), 10.5);  // records 6 to 15
  EXPECT_EQ(mean_target(history_of({1.0, 2.0, 4.0})), 7.0 / 3.0);
  EXPECT_EQ(mean_target(history_of({0.81})), 0.81);
  // An empty span gives count 0 and divisor 0, so the mean is 0/0.
  const double none = mean_target({});
  EXPECT_TRUE(std::isnan(none));
}

struct JudgeCase {
  const char* name;
  double cible, e;
  std::vector<double> history;
  double day;
  Rule rule;
  bool accepted;
};

void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.name; }

class Judge : public testing::TestWithParam<JudgeCase> {};

TEST_P(Judge, AppliesTheRulesInTheirOrder) {
  const JudgeCase& c = GetParam();
  const auto history = history_of(c.history);
  const Judgement j = judge(c.cible, c.e, control_limits(c.cible, c.e), c.day, history);
  EXPECT_EQ(j.rule, c.rule);
  EXPECT_EQ(j.accepted, c.accepted);
}

// Ten results equal to the target. Every case that uses them returns on the 2e or 3e test before
// the history is read.
const std::vector<double> kTenOnes(10, 1.0);

// In the target case, day 0.75 deviates by 0.05, which lies between 2e = 0.04 and 3e = 0.06, and
// of the four latest only 0.75 is below L3. In the last case, day 1.7 and newest 1.6 both exceed
// L6 = 1.5. The four latest (1.7, 1.6, 1.4, 1.3) all exceed L5 = 1.25, so rule_4_1e would also
// fire, but rule_2_2e is tried first.
INSTANTIATE_TEST_SUITE_P(
    , Judge,
    testing::Values(
        JudgeCase{"ZeroSdAcceptsOnlyTheTarget", 1.0, 0.0, kTenOnes, 1.0, Rule::rule_1_2e, true},
        JudgeCase{"ZeroSdRefusesTheRest", 1.0, 0.0, kTenOnes, 1.0001, Rule::rule_1_3e, false},
        JudgeCase{"NegativeSdRefusesEverything", 1.0, -0.25, kTenOnes, 1.0, Rule::rule_1_3e,
                  false},
        // 0.8 equals the target but lies below the running-sum L4, so all
        // ten values are below it.
        JudgeCase{"TheTargetItselfIsBelowTheRunningL4", 0.8, 0.02,
                  {0.79, 0.79, 0.8, 0.79, 0.79, 0.79, 0.79, 0.79, 0.79, 0.79}, 0.75,
                  Rule::rule_10_c, false},
        JudgeCase{"BothRulesOfTwoSdTakeTheFirst", 1.0, 0.25,
                  {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.3, 1.4, 1.6}, 1.7, Rule::rule_2_2e,
                  false}),
    qc::test::kCaseName);

}  // namespace
}  // namespace refcontrol
