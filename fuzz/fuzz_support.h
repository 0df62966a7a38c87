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

// The records a file holding `bytes` gives, taken as the file reader takes
// them: in pieces, a record running on from one piece into the next. The
// pieces have sizes 1 to 64, cycling through the bytes of `piece_sizes`; with
// none given, the whole rest is one piece, as a small file is read. Checks
// what every scan of a piece must give on the way.
inline std::vector<std::string> split_records(
    std::string_view bytes, std::string_view piece_sizes = {}) {
  std::vector<std::string> records;
  std::size_t next_size = 0;
  std::size_t position = 0;
  bool data_ended = false;
  for (;;) {
    std::string record;
    bool any = false;
    bool ended = false;
    while (!data_ended && position < bytes.size()) {
      std::size_t size = bytes.size() - position;
      if (!piece_sizes.empty()) {
        size = static_cast<unsigned char>(
                   piece_sizes[next_size++ % piece_sizes.size()]) % 64 + 1;
      }
      const std::string_view piece = bytes.substr(position, size);
      const RecordScan scan = scan_record(piece, record);
      FUZZ_CHECK(scan.used <= piece.size());
      FUZZ_CHECK(!(scan.record_ended && scan.data_ended));
      FUZZ_CHECK(scan.record_ended || scan.data_ended ||
                 scan.used == piece.size());
      if (scan.data_ended) FUZZ_CHECK(piece[scan.used] == '\x1A');
      if (scan.record_ended) FUZZ_CHECK(piece[scan.used - 1] == '\n');
      position += scan.used;
      if (scan.used > 0) any = true;
      if (scan.data_ended) {
        data_ended = true;
        break;
      }
      if (scan.record_ended) {
        ended = true;
        break;
      }
    }
    if (!any) break;
    FUZZ_CHECK(record.find('\r') == std::string::npos);
    FUZZ_CHECK(record.find('\n') == std::string::npos);
    FUZZ_CHECK(record.find('\x1A') == std::string::npos);
    records.push_back(std::move(record));
    if (!ended) break;
  }
  return records;
}

// Same bits: a NaN is equal to itself, 0 and -0 differ.
template <typename T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace qc::fuzz
