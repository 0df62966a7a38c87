// One open file of the lab folder as bytes: opened as its Access says,
// read ahead from a position, written in held-back pieces in place, at its
// end, or as a new version written aside that takes the old one's place
// when closed; synced, and all or nothing, when closed. What a record is
// (its line ends, its control column, the end of the data) is the record
// file's, above this.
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

namespace qc {

class ByteFile {
 public:
  // The size of a read ahead, and of the held-back bytes that go out at
  // once: few system calls, little memory.
  static constexpr std::size_t kChunk = 64 * 1024;

  // Opens `path` as `access` says; a missing file is created empty. With
  // Access::write an existing file is opened read-write, else read-only,
  // and a folder is refused (EISDIR). With Access::create_new anything at
  // the name, a link included, is refused (open: EEXIST). `all_or_nothing`:
  // a change written in place is undone when closing it fails.
  ByteFile(const std::filesystem::path& path, FilePosition position,
           FileSystem& fs, Access access, bool all_or_nothing);
  // Closes without reporting (held-back bytes are still sent, but a new
  // version is dropped: the file keeps its old content): only for a file
  // that could not be closed properly, or a run torn down without an end.
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // Reading: the position, the bytes read ahead from it (empty at the end
  // of the file), and a step past those used.
  off_t position() const { return position_; }
  std::string_view read_ahead();
  void advance(std::size_t count) { position_ += static_cast<off_t>(count); }
  // The byte at `at`, of the version being written where it has it.
  char byte_at(off_t at);
  // Up to `count` bytes at `at` of the file as it was opened, not of a new
  // version being written aside; 0 at its end.
  std::size_t read_stored(char* bytes, std::size_t count, off_t at);
  // Whether writes go into the file itself, not into a new version.
  bool written_in_place() const { return replacement_ == Replacement::none; }

  // Writing: one piece (a record) at the position, held back; `origin` is
  // the write operation that gave it, named when it fails after it was held
  // back. mark_end: nothing written, but the file ends here when it is cut.
  void write(std::initializer_list<std::string_view> parts,
             std::optional<std::source_location> origin);
  void mark_end();
  // Sends the pieces held back to the file.
  void flush();

  // For a file opened to append: its last `count` bytes (all of it when
  // shorter), and cutting off its last `count` bytes, where appending then
  // goes on. What an append must recognise or remove of an earlier one.
  std::string tail(std::size_t count);
  void cut_tail(std::size_t count);

  // Ending a pass over the file, `trailer` is written last (not after a
  // failed write). rewind: back to the first byte; a file written since it
  // was opened or last rewound is first cut at its logical end (a new
  // version first takes the place of the old one).
  void rewind(std::string_view trailer = {});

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
  void close(std::string_view trailer = {});

 private:
  // A piece held back: where its bytes end in pending_, and its origin
  // (none for a trailer).
  struct PendingPiece {
    std::size_t end;
    std::optional<std::source_location> origin;
  };

  // Opens the file as `access` says (`append`: O_APPEND or 0), noting
  // whether it was created and why writing was refused.
  int open_as(Access access, int append);
  // The size of the file opened as `fd`, which must not be a folder (closed
  // on a failure); notes whether it is a regular file.
  off_t size_of_opened(int fd);
  void finish(std::string_view trailer);
  // Cuts a written file at its logical end.
  void cut();
  // Where the last `count` bytes before the position begin (the file's
  // start when it holds fewer).
  off_t tail_start(std::size_t count) const;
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
  bool created_ = false;   // empty when opened to write: its entry unsynced
  bool unsynced_ = false;  // written in place since the last sync
  Access access_;
  off_t position_ = 0;  // held-back bytes included
  // A file opened to append: where this opening's records begin.
  std::optional<off_t> append_start_;
  // A file written in place: its size when opened, to which a failed
  // change is cut back, and the end of the bytes this opening sent.
  std::optional<off_t> undo_size_;
  off_t sent_end_ = 0;
  std::optional<off_t> logical_end_;  // set once written
  bool write_failed_ = false;
  std::string buffer_;  // bytes read ahead
  off_t buffer_start_ = 0;
  // Bytes written but held back; they belong at position_ - pending_.size().
  std::string pending_;
  std::vector<PendingPiece> pending_pieces_;
};

}  // namespace qc
