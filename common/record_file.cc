#include "common/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "common/record_split.h"
#include "common/screen.h"

namespace qc {
namespace {

// The size of a read ahead, and of the held-back bytes that go out at once:
// few system calls, little memory.
constexpr std::size_t kChunk = 64 * 1024;

bool refused(int error) {
  return error == EACCES || error == EPERM || error == EROFS ||
         error == ETXTBSY;
}

// Writes `bytes` at `offset`, counting in `done` the bytes that went out;
// 0, or the error that stopped it.
int write_at(int fd, std::string_view bytes, off_t offset, std::size_t& done) {
  done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                               offset + static_cast<off_t>(done));
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace

RecordFile::RecordFile(const std::filesystem::path& path,
                       FilePosition position, RecordStyle style)
    : path_(path), style_(style) {
  // O_CREAT makes a missing file exist at once, also when it is only read.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int rw_error = errno;
    if (!refused(rw_error)) throw FileError{"open", rw_error};
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // A missing file that could not be created: the refusal is the cause.
      throw FileError{"open", errno == ENOENT ? rw_error : errno};
    }
    read_only_ = true;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    throw FileError{"fstat", error};
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw FileError{"open", EISDIR};
  }
  fd_ = fd;
  // Written over in place, such a file would lose every record beyond the
  // point where a write fails.
  if (position == FilePosition::start && !read_only_ &&
      S_ISREG(info.st_mode) && info.st_size > 0) {
    replacement_ = Replacement::pending;
  }
  if (position == FilePosition::append) {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) {
      const int error = errno;
      ::close(fd_);
      fd_ = -1;
      throw FileError{"lseek", error};
    }
    position_ = end;
  }
}

RecordFile::~RecordFile() {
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
  ::close(fd_);
}

int RecordFile::write_fd() const {
  return replacement_ == Replacement::active ? new_fd_ : fd_;
}

bool RecordFile::prepare_write() {
  if (replacement_ == Replacement::none) return true;
  if (replacement_ == Replacement::abandoned) return false;
  try {
    if (replacement_ == Replacement::pending) begin_replacement();
    // What was read before this write (before the first write, or since the
    // last one) is still the old version's: the new one takes it over.
    if (pending_.empty() && position_ > replaced_end_) copy_old_bytes(position_);
  } catch (const FileError&) {
    discard_replacement();
    throw;
  }
  return true;
}

void RecordFile::begin_replacement() {
  struct stat info;
  if (::fstat(fd_, &info) != 0) throw FileError{"fstat", errno};
  // The new version goes beside the file itself, so that a link to it stays
  // a link, and the rename stays within one file system.
  char* resolved = ::realpath(path_.c_str(), nullptr);
  if (resolved == nullptr) throw FileError{"realpath", errno};
  target_ = resolved;
  std::free(resolved);
  std::string name = target_.string() + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw FileError{"open", errno};
  new_fd_ = fd;
  new_path_ = name;
  replacement_ = Replacement::active;
  replaced_end_ = 0;
  // The file keeps its owner where we may give it (we are its owner, or
  // root); it keeps its permission bits in any case.
  if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
    // Refused to a user who may write the file without owning it: the new
    // version is that user's, as a file created anew would be.
  }
  if (::fchmod(fd, info.st_mode & 07777) != 0) throw FileError{"fchmod", errno};
}

void RecordFile::copy_old_bytes(off_t end) {
  std::string bytes;
  while (replaced_end_ < end) {
    bytes.resize(static_cast<std::size_t>(
        std::min<off_t>(end - replaced_end_, static_cast<off_t>(kChunk))));
    const ssize_t n = ::pread(fd_, bytes.data(), bytes.size(), replaced_end_);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError{"read", errno};
    }
    if (n == 0) break;
    std::size_t done = 0;
    const int error = write_at(
        new_fd_, std::string_view(bytes).substr(0, static_cast<std::size_t>(n)),
        replaced_end_, done);
    if (error != 0) throw FileError{"write", error};
    replaced_end_ += n;
  }
}

void RecordFile::commit_replacement() {
  try {
    // Synced first: a crash after the rename must not find an empty file.
    if (::fsync(new_fd_) != 0) throw FileError{"fsync", errno};
    if (::rename(new_path_.c_str(), target_.c_str()) != 0) {
      throw FileError{"rename", errno};
    }
  } catch (const FileError&) {
    discard_replacement();
    throw;
  }
  ::close(fd_);
  fd_ = new_fd_;
  new_fd_ = -1;
  replacement_ = Replacement::none;
  buffer_.clear();
}

void RecordFile::discard_replacement() {
  if (new_fd_ >= 0) {
    ::close(new_fd_);
    new_fd_ = -1;
    ::unlink(new_path_.c_str());
  }
  if (replacement_ == Replacement::pending ||
      replacement_ == Replacement::active) {
    replacement_ = Replacement::abandoned;
    // Nothing of this run reaches the old version, not even a cut.
    write_failed_ = true;
    logical_end_.reset();
    pending_.clear();
    pending_records_.clear();
  }
}

bool RecordFile::fill() {
  if (position_ >= buffer_start_ &&
      position_ < buffer_start_ + static_cast<off_t>(buffer_.size())) {
    return true;
  }
  buffer_.resize(kChunk);
  for (;;) {
    // While a new version is written, the bytes from the position on are
    // still the old version's: nothing of this run was written there.
    const ssize_t n = ::pread(fd_, buffer_.data(), kChunk, position_);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      buffer_.clear();
      throw FileError{"read", error};
    }
    buffer_.resize(static_cast<std::size_t>(n));
    buffer_start_ = position_;
    return n > 0;
  }
}

std::optional<std::string> RecordFile::read_record() {
  flush();
  if (end_of_file_) return std::nullopt;
  std::string record;
  bool any = false;
  while (!data_ended_ && fill()) {
    const RecordScan scan = scan_record(
        std::string_view(buffer_).substr(
            static_cast<std::size_t>(position_ - buffer_start_)),
        record);
    position_ += static_cast<off_t>(scan.used);
    if (scan.used > 0) any = true;
    if (scan.data_ended) {
      data_ended_ = true;
      break;
    }
    if (scan.record_ended) return record;
  }
  if (!any) {
    end_of_file_ = true;
    return std::nullopt;
  }
  return record;
}

void RecordFile::queue(std::initializer_list<std::string_view> parts,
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
  pending_records_.push_back({pending_.size(), origin});
  if (pending_.size() >= kChunk) flush();
}

void RecordFile::flush() {
  if (pending_.empty()) return;
  const off_t start = position_ - static_cast<off_t>(pending_.size());
  std::size_t done = 0;
  if (const int error = write_at(write_fd(), pending_, start, done);
      error != 0) {
    // The first record that did not go out whole is the one that failed.
    // A file written in place ends with the record before it: the cut at
    // close removes whatever part of it did go out, so the file never keeps
    // half a record.
    auto failed = pending_records_.begin();
    while (failed->end <= done) ++failed;
    const std::size_t whole =
        failed == pending_records_.begin() ? 0 : (failed - 1)->end;
    const FileError failure{"write", error, failed->origin};
    write_failed_ = true;
    position_ = start + static_cast<off_t>(whole);
    if (replacement_ == Replacement::active) {
      // The old version stays whole: the new one goes.
      discard_replacement();
    } else if (read_only_) {
      // A file opened for reading only took nothing, and cannot be cut.
      logical_end_.reset();
    } else {
      logical_end_ = position_;
    }
    pending_.clear();
    pending_records_.clear();
    throw failure;
  }
  if (replacement_ == Replacement::active) replaced_end_ = position_;
  pending_.clear();
  pending_records_.clear();
}

void RecordFile::write_record(std::string_view record,
                              std::source_location origin) {
  std::string line_start;
  std::string_view text;
  std::string_view line_end;
  if (style_ == RecordStyle::plain) {
    text = record;
    line_end = "\r\n";
  } else if (record.empty()) {
    // A line with no columns at all: an empty line.
    if (lines_written_) line_start = "\r\n";
  } else {
    // Column 1 is not written; it says what comes before the text, as it
    // does for a screen redirected to a file, the line before it still
    // open (every LF going out as CR LF).
    line_start = with_crlf(ScreenWriter::control_sequence(
        record[0], lines_written_, /*console=*/false));
    text = record.substr(1);
  }
  lines_written_ = true;
  if (line_start.empty() && text.empty() && line_end.empty()) {
    // Written all the same: the file ends here when it is closed.
    if (prepare_write() && !logical_end_) logical_end_ = position_;
    return;
  }
  queue({line_start, text, line_end}, origin);
}

void RecordFile::finish() {
  std::optional<FileError> failure;
  if (write_failed_) {
    // After a failed write the file ends with its last whole record:
    // nothing more goes out, not even the line end owed to the last line,
    // which would only fail again.
    pending_.clear();
    pending_records_.clear();
  } else {
    try {
      if (style_ == RecordStyle::carriage_control && lines_written_) {
        queue({"\r\n"}, std::nullopt);
      }
      flush();
    } catch (const FileError& e) {
      failure = e;
    }
  }
  lines_written_ = false;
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

void RecordFile::cut() {
  if (!logical_end_) return;
  struct stat info;
  const int fd = write_fd();
  if (::fstat(fd, &info) != 0) throw FileError{"fstat", errno};
  if (info.st_size > *logical_end_ &&
      ::ftruncate(fd, *logical_end_) != 0) {
    throw FileError{"ftruncate", errno};
  }
  buffer_.clear();
}

void RecordFile::end_last_line() {
  flush();
  if (position_ == 0) return;
  char last = '\n';
  const off_t at = position_ - 1;
  const int fd = replacement_ == Replacement::active && at < replaced_end_
                     ? new_fd_
                     : fd_;
  while (::pread(fd, &last, 1, at) < 0) {
    if (errno != EINTR) throw FileError{"read", errno};
  }
  if (last != '\n') {
    queue({"\r\n"}, std::nullopt);
    flush();
  }
}

void RecordFile::rewind() {
  finish();
  if (replacement_ == Replacement::active) {
    commit_replacement();
    // Written again from its start, what it now holds is replaced in turn.
    if (logical_end_.value_or(0) > 0) replacement_ = Replacement::pending;
  }
  logical_end_.reset();
  position_ = 0;
  end_of_file_ = false;
  data_ended_ = false;
}

void RecordFile::close() {
  try {
    finish();
    if (replacement_ == Replacement::active) commit_replacement();
  } catch (const FileError&) {
    discard_replacement();
    ::close(fd_);
    fd_ = -1;
    throw;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw FileError{"close", errno};
}

}  // namespace qc
