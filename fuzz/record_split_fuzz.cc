// Splitting the bytes of a file into records, the bytes coming in pieces of
// any size as a file read a chunk at a time gives them: the records must be
// those of the plain rules, wherever the pieces end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/record_split.h"
#include "fuzz/fuzz_support.h"

namespace {

// The rules written out plainly: the data ends at the first 0x1A; LF ends a
// record; bytes after the last LF (a lone CR too) make one more record; CR
// bytes are then dropped.
std::vector<std::string> expected_records(std::string_view bytes) {
  const std::string_view data = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> records;
  std::size_t start = 0;
  while (start < data.size()) {
    const std::size_t end = data.find('\n', start);
    const std::string_view raw = data.substr(
        start, end == std::string_view::npos ? std::string_view::npos
                                             : end - start);
    std::string record;
    for (const char c : raw) {
      if (c != '\r') record += c;
    }
    records.push_back(std::move(record));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return records;
}

// The records as the file reader takes them: pieces of the sizes given, a
// record running on from one piece into the next.
std::vector<std::string> records_in_pieces(std::string_view bytes,
                                           std::string_view piece_sizes) {
  std::vector<std::string> records;
  std::size_t next_size = 0;
  std::size_t position = 0;
  bool data_ended = false;
  for (;;) {
    std::string record;
    bool any = false;
    bool ended = false;
    while (!data_ended && position < bytes.size()) {
      // Piece sizes 1 to 64, cycling through those given; the whole rest
      // when none are given.
      std::size_t size = bytes.size() - position;
      if (!piece_sizes.empty()) {
        size = static_cast<unsigned char>(
                   piece_sizes[next_size++ % piece_sizes.size()]) % 64 + 1;
      }
      const std::string_view piece = bytes.substr(position, size);
      const qc::RecordScan scan = qc::scan_record(piece, record);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input = qc::fuzz::as_text(data, size);
  const std::vector<std::string> expected = expected_records(input);

  // The whole input in one piece, as a small file is read.
  FUZZ_CHECK(qc::fuzz::split_records(input) == expected);
  FUZZ_CHECK(records_in_pieces(input, {}) == expected);

  // The same bytes in pieces of sizes taken from the front of the input:
  // the first byte says how many piece sizes follow.
  if (!input.empty()) {
    const std::size_t count =
        std::min<std::size_t>(static_cast<unsigned char>(input[0]) % 8,
                              input.size() - 1);
    const std::string_view sizes = input.substr(1, count);
    const std::string_view bytes = input.substr(1 + count);
    FUZZ_CHECK(records_in_pieces(bytes, sizes) == expected_records(bytes));
    FUZZ_CHECK(records_in_pieces(bytes, std::string_view("\0", 1)) ==
               expected_records(bytes));
  }
  return 0;
}
