/*
 * Tests scan_record alone, then through a helper that feeds it fixed-size pieces, so that the
 * records can be checked to match whatever the piece size.
 */
#include "common/record_split.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace qc {
namespace {

// The records of `bytes` handed over in pieces of `piece` bytes, as the file
// reader hands over its chunks.
std::vector<std::string> split_in_pieces(std::string_view bytes,
                                         std::size_t piece) {
  std::vector<std::string> records;
  std::string record;
  // Whether the record in progress took any byte: bytes after the last LF still make a record,
  // while input ending right after a LF adds none.
  bool any = false;
  while (!bytes.empty()) {
    const RecordScan scan = scan_record(bytes.substr(0, piece), record);
    bytes.remove_prefix(scan.used);
    any = any || scan.used > 0;
    // The 0x1A is never consumed, so the loop must stop here or it would spin on it; the bytes
    // after it are dropped.
    if (scan.data_ended) break;
    if (scan.record_ended) {
      records.push_back(record);
      record.clear();
      any = false;
    }
  }
  if (any) records.push_back(record);
  return records;
}

TEST(ScanRecord, StopsAtTheLineEndOrTheEndOfData) {
  std::string record = "x";
  RecordScan scan = scan_record("a\rb\nc", record);
  EXPECT_EQ(record, "xab");
  EXPECT_EQ(scan.used, 4u);
  EXPECT_TRUE(scan.record_ended);

  record.clear();
  scan = scan_record("ab\x1A" "cd\n", record);
  EXPECT_EQ(record, "ab");
  EXPECT_EQ(scan.used, 2u);  // the 0x1A stays, and ends every later read
  EXPECT_TRUE(scan.data_ended);
  EXPECT_FALSE(scan.record_ended);
}

TEST(ScanRecord, RecordsDoNotDependOnWhereThePiecesEnd) {
  const std::string bytes = "a1\r\nb2\nc3\rd4\r\n\r\n\ne5\r\r\nlast\x1Agone\n";
  const std::vector<std::string> expected = {"a1", "b2", "c3d4", "",
                                             "",   "e5", "last"};
  // Every piece size, from one byte to the whole input, so that the record ends fall both inside
  // pieces and across their boundaries.
  for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(split_in_pieces(bytes, piece), expected);
  }
}

}  // namespace
}  // namespace qc
