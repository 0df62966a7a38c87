// The computed target value and standard deviation: statistics of the most
// recent results of the history.
#pragma once

#include <cstdint>
#include <span>

namespace target {

// The fewest values each statistic can be computed from.
inline constexpr std::int32_t kMeanMinimumCount = 1;
inline constexpr std::int32_t kSdMinimumCount = 2;

// Mean of the `recent_count` newest values of `history` (oldest first),
// summed newest first. Needs 1 <= recent_count <= history.size().
double recent_mean(std::span<const double> history, std::int32_t recent_count);

// Sample standard deviation (divisor M - 1) of the M = `recent_count` newest
// values, in one pass: sqrt((sum x^2 - (sum x)^2 / M) / (M - 1)). A tiny
// negative rounding residue of equal values gives 0, not the square root of
// a negative number. Needs 2 <= recent_count <= history.size().
double recent_sd(std::span<const double> history, std::int32_t recent_count);

}  // namespace target
