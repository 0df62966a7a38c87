// What the fuzz targets share: the check that turns a broken property into a
// crash libFuzzer keeps, and records taken from raw bytes as a file gives
// them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/record_split.h"

// A property that does not hold is a finding: say which, and abort so that
// libFuzzer saves the input.
#define FUZZ_CHECK(condition)                                            \
  do {                                                                   \
    if (!(condition)) {                                                  \
      std::fprintf(stderr, "%s:%d: property does not hold: %s\n",        \
                   __FILE__, __LINE__, #condition);                      \
      std::abort();                                                      \
    }                                                                    \
  } while (0)

namespace qc::fuzz {

inline std::string_view as_text(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The records a file holding `bytes` gives, read in one piece.
inline std::vector<std::string> split_records(std::string_view bytes) {
  std::vector<std::string> records;
  std::string record;
  bool any = false;
  while (!bytes.empty()) {
    const RecordScan scan = scan_record(bytes, record);
    bytes.remove_prefix(scan.used);
    if (scan.used > 0) any = true;
    if (scan.data_ended) break;
    if (scan.record_ended) {
      records.push_back(std::move(record));
      record.clear();
      any = false;
    }
  }
  if (any) records.push_back(std::move(record));
  return records;
}

// Same bits: a NaN is equal to itself, 0 and -0 differ.
template <typename T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace qc::fuzz
