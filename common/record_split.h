// How the bytes of a text file fall into records: every CR is dropped
// wherever it stands, LF ends a record, a byte 0x1A ends the data, and the
// bytes after the last LF form one more record. A file is read a piece at a
// time, so a record may run on from one piece into the next.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qc {

// The longest record the programs read, from a file or the keyboard: a
// longer one (a file or an input that never ends its line) ends the run
// before it takes more memory.
inline constexpr std::size_t kRecordLimit = 1024 * 1024;

struct RecordScan {
  std::size_t used = 0;       // bytes taken from the piece, the LF included
  bool record_ended = false;  // a LF ended the record
  bool data_ended = false;    // a 0x1A stopped the scan; it is not taken
};

// Appends to `record` the bytes of the record being read that stand at the
// front of `piece`. When the scan neither ends the record nor the data, the
// whole piece was used and the record goes on in the next piece.
RecordScan scan_record(std::string_view piece, std::string& record);

}  // namespace qc
