// One open text file of the lab folder, read and written one record (one
// line) at a time, over a ByteFile: how records become bytes and bytes
// records. A record ends at LF, CR bytes are dropped, a byte 0x1A ends the
// data; written records end with CR LF, or in a file of carriage-control
// records have their column 1 turned into line ends and form feeds.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "common/byte_file.h"
#include "common/file_modes.h"
#include "common/file_system.h"
#include "common/record_source.h"
#include "common/status.h"

namespace qc {

class RecordFile : public RecordSource {
 public:
  // Opens `path` as `access` says (ByteFile). Records of the lab (plain
  // lines) are written all or nothing; the series report (carriage-control
  // lines) keeps what it listed before a failure, for its reader.
  RecordFile(const std::filesystem::path& path, FilePosition position,
             RecordStyle style, FileSystem& fs = real_file_system(),
             Access access = Access::write);

  // The next record, or nullopt at the end of the data (the end-of-file
  // flag, kept until rewind). A record longer than kRecordLimit is a read
  // failure (EOVERFLOW).
  std::optional<std::string> read_record();
  std::optional<std::string> next_record() override { return read_record(); }

  // Writes one record at the position; `origin` is the write operation that
  // gave it, named when the record fails after it was held back.
  void write_record(
      std::string_view record,
      std::source_location origin = std::source_location::current());

  // Sends the records held back to the file.
  void flush() { bytes_.flush(); }

  // Back to the first record. A file written since it was opened or last
  // rewound is first cut at its logical end (a new version first takes the
  // place of the old one), so no record of its earlier content is read back
  // after the new ones.
  void rewind();

  // After the reading met the end of the data: the 0x1A that ended it, if
  // it was one.
  std::optional<EndMark> end_mark();

  // Ends an unfinished last line before appending: when the byte before the
  // position is not a LF (a file edited by hand may lack its last line
  // end), writes CR LF, so that the next record is a line of its own. A
  // 0x1A that ends the file, with only line ends (and more 0x1A) behind
  // it, is first taken back: the position goes to it, so that what is
  // appended writes over it and is read.
  void end_last_line();
  // Cutting and looking at what an earlier append left (ByteFile).
  std::string tail(std::size_t count) { return bytes_.tail(count); }
  void cut_tail(std::size_t count) { bytes_.cut_tail(count); }

  // Finishes and closes the file (ByteFile::close), a report's last line
  // ended first.
  void close();

 private:
  // The line end owed to the last line of a carriage-control file.
  std::string_view closing_line_end() const;
  // Where the run of 0x1A, CR and LF bytes just before the position
  // begins, when it holds a 0x1A.
  std::optional<off_t> trailing_end_mark();

  ByteFile bytes_;
  RecordStyle style_;
  bool end_of_file_ = false;
  bool data_ended_ = false;     // a 0x1A has been met
  bool lines_written_ = false;  // carriage-control lines since opening
};

}  // namespace qc
