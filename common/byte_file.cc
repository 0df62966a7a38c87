#include "common/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>


namespace qc {
namespace {

bool refused(int error) {
  return error == EACCES || error == EPERM || error == EROFS ||
         error == ETXTBSY;
}

}  // namespace

int ByteFile::open_as(Access access, int append) {
  const char* path = path_.c_str();
  int fd = -1;
  switch (access) {
    case Access::read:
      // A missing file is made to exist at once, also when it is only read;
      // nothing else of the folder is touched.
      fd = fs_.open(path, O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) throw FileError{"open", errno};
      return fd;
    case Access::create_new:
      fd = fs_.open(path,
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | append,
                    0666);
      if (fd < 0) throw FileError{"open", errno};
      return fd;
    case Access::write:
      // An existing file for reading and writing, created when missing.
      fd = fs_.open(path, O_RDWR | O_CREAT | O_CLOEXEC | append, 0666);
      if (fd >= 0) return fd;
      break;
  }
  const int rw_error = errno;
  if (!refused(rw_error)) throw FileError{"open", rw_error};
  fd = fs_.open(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    // A missing file that could not be created: the refusal is the cause.
    throw FileError{"open", errno == ENOENT ? rw_error : errno};
  }
  write_refusal_ = rw_error;
  return fd;
}

off_t ByteFile::size_of_opened(int fd) {
  struct stat info;
  if (fs_.fstat(fd, &info) != 0) {
    const int error = errno;
    fs_.close(fd);
    throw FileError{"fstat", error};
  }
  if (S_ISDIR(info.st_mode)) {
    fs_.close(fd);
    throw FileError{"open", EISDIR};
  }
  regular_ = S_ISREG(info.st_mode);
  return info.st_size;
}

ByteFile::ByteFile(const std::filesystem::path& path, FilePosition position,
                   FileSystem& fs, Access access, bool all_or_nothing)
    : fs_(fs), path_(path), access_(access) {
  // Appended records go to the end of the file as it is when they are
  // written, whatever was appended since it was opened.
  const int fd = open_as(access, position == FilePosition::append ? O_APPEND : 0);
  const off_t size = size_of_opened(fd);
  // An empty file may have been created a moment ago, by this opening, by
  // this run's reading of it or a killed run's, and nobody synced its folder
  // entry: a record written into it lasts only once that entry does.
  created_ = access != Access::read && size == 0;
  // A run killed while it rewrote the file left its new version beside it.
  // Only a writer sweeps: it holds the lab folder, so no live run is
  // writing that version.
  if (regular_ && access == Access::write && !read_only()) {
    FileReplacement::remove_leftovers(fs_, path_);
  }
  fd_ = fd;
  // Written over in place, such a file would lose every record beyond the
  // point where a write fails.
  if (position == FilePosition::start && !read_only() && regular_ && size > 0) {
    replacement_ = Replacement::pending;
  }
  if (position == FilePosition::append) {
    const off_t end = fs_.lseek(fd_, 0, SEEK_END);
    if (end < 0) {
      const int error = errno;
      fs_.close(fd_);
      fd_ = -1;
      throw FileError{"lseek", error};
    }
    position_ = end;
    append_start_ = end;
  }
  // What a change written in place is undone to.
  if (all_or_nothing && access != Access::read && regular_ &&
      replacement_ == Replacement::none) {
    undo_size_ = position_;
    sent_end_ = position_;
  }
}

ByteFile::~ByteFile() {
  if (fd_ < 0) return;
  if (replacement_ == Replacement::active) {
    // Not closed properly: the old version stays.
    discard_replacement();
  } else {
    try {
      flush();
    } catch (const FileError&) {
      // Nowhere to report it; the file keeps its records that went out whole.
    }
  }
  fs_.close(fd_);
}

int ByteFile::write_fd() const {
  return replacement_ == Replacement::active ? new_version_->fd() : fd_;
}

// A regular file opened at its start for reading and writing that held bytes
// when opened is not written over in place: its first write begins a new
// version of it, a temporary file beside it (beside the file a link leads
// to) with its permission bits and, where it may be given, its owner,
// holding its bytes before the position first. Closing the file sends, cuts
// and syncs the new version and renames it over the old one. Until then the
// old version stays as it was, and any failure (creating the new version, a
// write, the sync, the rename) removes the new version and leaves the old
// one whole: a rewrite that fails half way never loses a record the file
// held. An empty or missing file, a file opened to append and one opened
// for reading only are written in place.
bool ByteFile::prepare_write() {
  if (replacement_ == Replacement::none) return true;
  if (replacement_ == Replacement::abandoned) return false;
  try {
    if (replacement_ == Replacement::pending) {
      new_version_ = std::make_unique<FileReplacement>(fs_, path_, fd_);
      replacement_ = Replacement::active;
    }
    // What was read before this write (before the first write, or since the
    // last one) is still the old version's: the new one takes it over.
    if (pending_.empty() && position_ > new_version_->end()) {
      new_version_->copy_old_bytes(position_);
    }
  } catch (const FileError&) {
    discard_replacement();
    throw;
  }
  return true;
}

void ByteFile::commit_replacement() {
  int fd = -1;
  try {
    fd = new_version_->commit();
  } catch (const FileError&) {
    discard_replacement();
    throw;
  }
  const std::filesystem::path folder = new_version_->folder();
  new_version_.reset();
  fs_.close(fd_);
  fd_ = fd;
  replacement_ = Replacement::none;
  buffer_.clear();
  // The rename itself is on the disk only once the folder is. Past the
  // rename there is no old version left to go back to.
  try {
    sync_folder(fs_, folder);
  } catch (FileError& e) {
    e.may_remain = true;
    throw;
  }
}

void ByteFile::sync() {
  if (!regular_) return;
  if (unsynced_) {
    if (fs_.fsync(fd_) != 0) throw FileError{"fsync", errno};
    unsynced_ = false;
    if (created_) {
      sync_folder(fs_, path_.parent_path());
      created_ = false;
    }
  }
}

void ByteFile::discard_replacement() {
  new_version_.reset();
  if (replacement_ == Replacement::pending ||
      replacement_ == Replacement::active) {
    replacement_ = Replacement::abandoned;
    // Nothing of this run reaches the old version, not even a cut.
    write_failed_ = true;
    logical_end_.reset();
    pending_.clear();
    pending_pieces_.clear();
  }
}

bool ByteFile::fill() {
  if (position_ >= buffer_start_ &&
      position_ < buffer_start_ + static_cast<off_t>(buffer_.size())) {
    return true;
  }
  buffer_.resize(kChunk);
  std::size_t n = 0;
  try {
    // While a new version is written, the bytes from the position on are
    // still the old version's: nothing of this run was written there.
    n = read_at(fs_, fd_, buffer_.data(), kChunk, position_);
  } catch (const FileError&) {
    buffer_.clear();
    throw;
  }
  buffer_.resize(n);
  buffer_start_ = position_;
  return n > 0;
}

std::string_view ByteFile::read_ahead() {
  if (!fill()) return {};
  return std::string_view(buffer_).substr(
      static_cast<std::size_t>(position_ - buffer_start_));
}

std::size_t ByteFile::read_stored(char* bytes, std::size_t count, off_t at) {
  return read_at(fs_, fd_, bytes, count, at);
}

// Written pieces (records) are held back and sent to the file together:
// when they pass a chunk's size, before any read, rewind or look at the
// file's last byte, on flush() and when the file is closed. A piece that
// then fails is reported by that operation, with the place of the write
// that gave it; the file keeps the pieces before it that went out whole.
void ByteFile::write(std::initializer_list<std::string_view> parts,
                     std::optional<std::source_location> origin) {
  if (!prepare_write()) return;
  // What was read ahead may no longer be what the file holds.
  buffer_.clear();
  if (pending_.capacity() < kChunk) pending_.reserve(kChunk);
  for (std::string_view part : parts) {
    pending_.append(part);
    position_ += static_cast<off_t>(part.size());
  }
  logical_end_ = position_;
  pending_pieces_.push_back({pending_.size(), origin});
  if (pending_.size() >= kChunk) flush();
}

void ByteFile::flush() {
  if (pending_.empty()) return;
  const off_t start = position_ - static_cast<off_t>(pending_.size());
  std::size_t done = 0;
  const int error = write_at(fs_, write_fd(), pending_, start, done);
  if (replacement_ != Replacement::active) {
    sent_end_ = std::max(sent_end_, start + static_cast<off_t>(done));
  }
  if (error != 0) {
    // The first record that did not go out whole is the one that failed.
    // A file written in place ends with the record before it: the cut at
    // close removes whatever part of it did go out, so the file never keeps
    // half a record.
    auto failed = pending_pieces_.begin();
    while (failed->end <= done) ++failed;
    const std::size_t whole =
        failed == pending_pieces_.begin() ? 0 : (failed - 1)->end;
    // A file that refused to be opened for writing fails its first write
    // with EBADF, which says nothing to the lab: name the refusal instead.
    const FileError failure =
        read_only() && error == EBADF
            ? FileError{"open", write_refusal_, failed->origin}
            : FileError{"write", error, failed->origin};
    write_failed_ = true;
    position_ = start + static_cast<off_t>(whole);
    if (replacement_ == Replacement::active) {
      // The old version stays whole: the new one goes.
      discard_replacement();
    } else if (read_only()) {
      // A file opened for reading only took nothing, and cannot be cut.
      logical_end_.reset();
    } else if (append_start_) {
      // An append is all or nothing: closing cuts the file back to its size
      // before it, so no part of a batch of records stays behind.
      position_ = *append_start_;
      logical_end_.reset();
    } else {
      logical_end_ = position_;
    }
    pending_.clear();
    pending_pieces_.clear();
    throw failure;
  }
  if (replacement_ == Replacement::active) {
    new_version_->written_up_to(position_);
  } else {
    unsynced_ = true;
  }
  pending_.clear();
  pending_pieces_.clear();
}

void ByteFile::mark_end() {
  if (prepare_write() && !logical_end_) logical_end_ = position_;
}

void ByteFile::finish(std::string_view trailer) {
  std::optional<FileError> failure;
  if (write_failed_) {
    // After a failed write the file ends with its last whole record:
    // nothing more goes out, not even the line end owed to the last line,
    // which would only fail again.
    pending_.clear();
    pending_pieces_.clear();
  } else {
    try {
      if (!trailer.empty()) write({trailer}, std::nullopt);
      flush();
    } catch (const FileError& e) {
      failure = e;
    }
  }
  // Also after a failure: the cut is what removes a partly written record.
  try {
    cut();
  } catch (const FileError& e) {
    if (!failure) failure = e;
  }
  if (failure) {
    discard_replacement();
    throw *failure;
  }
}

// An appended file is never cut: its end is wherever the last append put
// it, and bytes beyond what this run wrote are another writer's records.
void ByteFile::cut() {
  if (!logical_end_ || append_start_) return;
  struct stat info;
  const int fd = write_fd();
  if (fs_.fstat(fd, &info) != 0) throw FileError{"fstat", errno};
  if (info.st_size > *logical_end_) {
    if (fs_.ftruncate(fd, *logical_end_) != 0) {
      throw FileError{"ftruncate", errno};
    }
    sent_end_ = std::min(sent_end_, *logical_end_);
  }
  if (replacement_ != Replacement::active && info.st_size > *logical_end_) {
    unsynced_ = true;
  }
  buffer_.clear();
}

char ByteFile::byte_at(off_t at) {
  char byte = '\n';
  const int fd =
      replacement_ == Replacement::active && at < new_version_->end()
          ? new_version_->fd()
          : fd_;
  read_at(fs_, fd, &byte, 1, at);
  return byte;
}

off_t ByteFile::tail_start(std::size_t count) const {
  return position_ - std::min(position_, static_cast<off_t>(count));
}

std::string ByteFile::tail(std::size_t count) {
  flush();
  const off_t start = tail_start(count);
  std::string bytes(static_cast<std::size_t>(position_ - start), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t n = read_at(fs_, fd_, bytes.data() + got,
                                  bytes.size() - got,
                                  start + static_cast<off_t>(got));
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  return bytes;
}

void ByteFile::cut_tail(std::size_t count) {
  flush();
  const off_t end = tail_start(count);
  if (fs_.ftruncate(fd_, end) != 0) throw FileError{"ftruncate", errno};
  position_ = end;
  append_start_ = end;
  // What was cut off is gone for good; a failure from here on is undone to
  // the new end.
  if (undo_size_) {
    undo_size_ = end;
    sent_end_ = end;
  }
  unsynced_ = true;
  buffer_.clear();
}

void ByteFile::rewind(std::string_view trailer) {
  finish(trailer);
  if (replacement_ == Replacement::active) {
    commit_replacement();
    // Written again from its start, what it now holds is replaced in turn.
    if (logical_end_.value_or(0) > 0) replacement_ = Replacement::pending;
  }
  logical_end_.reset();
  position_ = 0;
}

void ByteFile::close(std::string_view trailer) {
  std::optional<FileError> failure;
  try {
    finish(trailer);
    if (replacement_ == Replacement::active) commit_replacement();
    sync();
  } catch (const FileError& e) {
    failure = e;
  }
  // A failed write has been reported by the operation that met it; what it
  // left is undone here all the same.
  if (failure || write_failed_) {
    discard_replacement();
    if (std::optional<FileError> stays = roll_back()) {
      if (failure) {
        failure->may_remain = true;
      } else {
        failure = stays;
      }
    }
  }
  const int fd = fd_;
  fd_ = -1;
  if (failure) {
    fs_.close(fd);
    throw *failure;
  }
  // Once synced, what was written is on the disk and the end of the
  // descriptor can lose nothing: only a file opened for reading reports it.
  if (fs_.close(fd) != 0 && access_ == Access::read) {
    throw FileError{"close", errno};
  }
}

// Why a change is undone by cutting, not by writing the old bytes back: a
// file written in place was appended to, or was empty, so its size at
// opening is all it held before this run. It is cut only when it ends
// exactly where this run's bytes end: a file that grew behind them holds
// another writer's records (a lab folder linked to the same file, a share
// whose locks do not reach other machines), which are never cut.
std::optional<FileError> ByteFile::roll_back() {
  if (!undo_size_ || sent_end_ == *undo_size_) return std::nullopt;
  pending_.clear();
  pending_pieces_.clear();
  struct stat info;
  if (fs_.fstat(fd_, &info) != 0) {
    return FileError{"fstat", errno, std::nullopt, true};
  }
  if (info.st_size != sent_end_) {
    return FileError{"ftruncate", EBUSY, std::nullopt, true};
  }
  if (fs_.ftruncate(fd_, *undo_size_) != 0) {
    return FileError{"ftruncate", errno, std::nullopt, true};
  }
  // The cut must reach the disk as surely as the records would have.
  if (regular_ && fs_.fsync(fd_) != 0) {
    return FileError{"fsync", errno, std::nullopt, true};
  }
  sent_end_ = *undo_size_;
  return std::nullopt;
}

}  // namespace qc
