// One open text file of the lab folder, read and written one record (one
// line) at a time.
//
// Reading: CR bytes are dropped wherever they stand, a byte 0x1A ends the
// data, LF ends a record, and bytes after the last LF form one more record.
// Writing: the record's bytes then CR LF at the current position; the end of
// the last record written (the logical end) is where the file is cut when it
// is closed, so a file rewritten from its start keeps exactly the records
// written this time.
//
// Every failure of the operating system is thrown as a FileError; the
// runtime turns it into the diagnostic of the file's unit.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/layout.h"
#include "common/runtime.h"

namespace qc {

struct FileError {
  const char* system_call;  // "open", "read", "write", "lseek", ...
  int error;                // errno
};

class RecordFile : public RecordSource {
 public:
  // Opens `path`: created empty when missing, read-write, else read-only. A
  // folder is refused (EISDIR).
  RecordFile(const std::filesystem::path& path, FilePosition position,
             RecordStyle style);
  // Closes without reporting: only for a file that could not be closed
  // properly, or a run torn down without an end.
  ~RecordFile() override;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  bool read_only() const { return read_only_; }

  // The next record, or nullopt at the end of the data (the end-of-file
  // flag, kept until rewind).
  std::optional<std::string> read_record();
  std::optional<std::string> next_record() override { return read_record(); }

  // Writes one record at the position.
  void write_record(std::string_view record);

  // Back to the first record. A file written since it was opened or last
  // rewound is first cut at its logical end, so no record of its earlier
  // content is read back after the new ones.
  void rewind();

  // Ends an unfinished last line before appending: when the byte before the
  // position is not a LF (a file edited by hand may lack its last line
  // end), writes CR LF, so that the next record is a line of its own.
  void end_last_line();

  // Finishes the file (cut at the logical end when written) and closes it.
  void close();

 private:
  void write_bytes(std::string_view bytes);
  void finish();
  // Makes the byte at position_ available in the buffer; false at the end.
  bool fill();

  int fd_ = -1;
  bool read_only_ = false;
  RecordStyle style_;
  off_t position_ = 0;
  std::optional<off_t> logical_end_;
  bool end_of_file_ = false;
  bool data_ended_ = false;  // a 0x1A has been met
  bool lines_written_ = false;  // carriage-control lines since opening
  bool write_failed_ = false;
  std::string buffer_;
  off_t buffer_start_ = 0;
};

}  // namespace qc
