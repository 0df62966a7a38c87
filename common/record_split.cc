/*
 * Scans one piece into the record being built, stopping at a LF, which is taken, or at a 0x1A,
 * which is left unused.
 */
#include "common/record_split.h"

namespace qc {

RecordScan scan_record(std::string_view piece, std::string& record) {
  constexpr char kEndOfData = '\x1A';
  RecordScan scan;
  for (const char c : piece) {
    if (c == kEndOfData) {
      scan.data_ended = true;
      return scan;
    }
    ++scan.used;
    if (c == '\n') {
      scan.record_ended = true;
      return scan;
    }
    if (c != '\r') record += c;
  }
  return scan;
}

}  // namespace qc
