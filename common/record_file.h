// One open text file of the lab folder, read and written one record (one
// line) at a time.
//
// Every call of the operating system goes through a FileSystem; every
// failure of one is thrown as a FileError.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_modes.h"
#include "common/file_replacement.h"
#include "common/file_system.h"
#include "common/record_source.h"
#include "common/status.h"

namespace qc {

class RecordFile : public RecordSource {
 public:
  // Opens `path` as `access` says; a missing file is created empty. With
  // Access::write an existing file is opened read-write, else read-only,
  // and a folder is refused (EISDIR). With Access::create_new anything at
  // the name, a link included, is refused (open: EEXIST).
  RecordFile(const std::filesystem::path& path, FilePosition position,
             RecordStyle style, FileSystem& fs = real_file_system(),
             Access access = Access::write);
  // Closes without reporting (held-back records are still sent, but a new
  // version is dropped: the file keeps its old content): only for a file
  // that could not be closed properly, or a run torn down without an end.
  ~RecordFile() override;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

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
  void flush();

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

  // For a file opened to append: its last `count` bytes (all of it when
  // shorter), and cutting off its last `count` bytes, where appending then
  // goes on. What an append must recognise or remove of an earlier one.
  std::string tail(std::size_t count);
  void cut_tail(std::size_t count);

  // Finishes the file (held-back records sent, cut at the logical end when
  // written from its start, a new version put in place of the old one) and
  // closes it. What was written is on the disk first: the file synced, and
  // its folder too when the file was created by this opening or replaced.
  // The change is all or nothing: when any of this fails, a file being
  // replaced keeps its old content, and a file written in place (appended
  // to, or empty when opened) is cut back to its size at opening and
  // synced; where even that cannot be done, or another writer appended
  // behind this run's records, the FileError says they may remain. Once
  // the file is synced, a failure to close the descriptor loses nothing
  // and is not reported.
  void close();

 private:
  // A record held back: where its bytes end in pending_, and its origin
  // (none for the line end that closing adds).
  struct PendingRecord {
    std::size_t end;
    std::optional<std::source_location> origin;
  };

  // Holds back the bytes of one record, given in parts.
  void queue(std::initializer_list<std::string_view> parts,
             std::optional<std::source_location> origin);
  void finish();
  // Cuts a written file at its logical end.
  void cut();
  // Where the last `count` bytes before the position begin (the file's
  // start when it holds fewer).
  off_t tail_start(std::size_t count) const;
  // Where the run of 0x1A, CR and LF bytes just before the position
  // begins, when it holds a 0x1A.
  std::optional<off_t> trailing_end_mark();
  // The byte at `at`, of the version being written where it has it.
  char byte_at(off_t at);
  // Makes the byte at position_ available in the buffer; false at the end.
  bool fill();

  // Before bytes are held back: begins the new version of a file to be
  // replaced, and brings it up to the position. False once a new version
  // has failed: nothing more is written then.
  bool prepare_write();
  // Puts the new version in place of the old one, which it then stands for.
  void commit_replacement();
  // Syncs what was written in place, and the folder of a created file.
  void sync();
  // Removes the new version; the old one is left as it was.
  void discard_replacement();
  // Undoes what this opening wrote in place: nothing, or why it cannot be
  // sure that nothing of it remains.
  std::optional<FileError> roll_back();
  // Where the bytes written go.
  int write_fd() const;
  bool read_only() const {
    return access_ == Access::read || write_refusal_ != 0;
  }

  enum class Replacement {
    none,       // written in place
    pending,    // to be replaced once written
    active,     // the new version is being written
    abandoned,  // the new version failed and is gone
  };

  FileSystem& fs_;
  std::filesystem::path path_;
  int fd_ = -1;
  Replacement replacement_ = Replacement::none;
  std::unique_ptr<FileReplacement> new_version_;  // while active
  // Why a file opened for reading only could not be opened to write; 0 for
  // a file opened to write.
  int write_refusal_ = 0;
  bool regular_ = false;   // a regular file, which can be synced
  bool created_ = false;   // missing, and created by this opening
  bool unsynced_ = false;  // written in place since the last sync
  RecordStyle style_;
  Access access_;
  off_t position_ = 0;  // held-back bytes included
  // A file opened to append: where this opening's records begin.
  std::optional<off_t> append_start_;
  // A file written in place: its size when opened, to which a failed
  // change is cut back, and the end of the bytes this opening sent.
  std::optional<off_t> undo_size_;
  off_t sent_end_ = 0;
  std::optional<off_t> logical_end_;  // set once written
  bool end_of_file_ = false;
  bool data_ended_ = false;  // a 0x1A has been met
  bool lines_written_ = false;  // carriage-control lines since opening
  bool write_failed_ = false;
  std::string buffer_;  // bytes read ahead
  off_t buffer_start_ = 0;
  // Bytes written but held back; they belong at position_ - pending_.size().
  std::string pending_;
  std::vector<PendingRecord> pending_records_;
};

}  // namespace qc
