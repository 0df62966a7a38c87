// The sample listing: the title block, then every sample of "Val_jour.txt"
// read, worked out and listed one at a time, and what the statistics need of
// the retained ones kept in the series store.
#pragma once

#include <array>
#include <cstdint>

#include "series/report.h"

namespace series {

inline constexpr int kSampleCapacity = 300;  // retained samples at most
inline constexpr int kMinSamples = 6;        // fewest for the statistics
// A page break precedes every 41st sample line: the first page lists 40,
// every later page of the listing 41.
inline constexpr int kSampleLinesPerPage = 41;

// What the listing keeps of the retained samples, rows in reading order.
// Fixed size: nothing is allocated per sample.
struct SeriesStore {
  std::int32_t count = 0;  // N, the retained samples
  std::array<double, kSampleCapacity> syy{};
  // Squares of the differences: d1*d1*0.5, d2*d2*0.5 and d12*d12.
  std::array<double, kSampleCapacity> t1{};
  std::array<double, kSampleCapacity> t2{};
  std::array<double, kSampleCapacity> t12{};
  // y - m for the four values of each retained sample, m their mean.
  std::array<double, 4 * kSampleCapacity> residuals{};
  std::int32_t ref_count = 0;
  std::int32_t excluded_count = 0;
  std::int32_t sample_line_count = 0;  // retained and excluded alike
};

enum class ListingEnd {
  complete,  // end of the series file with at least kMinSamples retained
  too_few,   // end of the series file with fewer
  too_many,  // a retained sample beyond kSampleCapacity, listed, not stored
};

// Writes the title block under the first page header, then lists the
// samples of the open `series` file into `store` (which must start empty). A
// value that cannot be read, or that is not a finite number, ends the run
// with its diagnostic; so does a sample whose four values are not all its
// own (a null value, a slash before the fourth).
ListingEnd list_samples(Report& report, qc::SeriesFile& series,
                        SeriesStore& store);

}  // namespace series
