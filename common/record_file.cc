#include "common/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "common/record_split.h"

namespace qc {
namespace {

// The size of a read ahead, and of the held-back bytes that go out at once:
// few system calls, little memory.
constexpr std::size_t kChunk = 64 * 1024;

bool refused(int error) {
  return error == EACCES || error == EPERM || error == EROFS ||
         error == ETXTBSY;
}

}  // namespace

RecordFile::RecordFile(const std::filesystem::path& path,
                       FilePosition position, RecordStyle style)
    : style_(style) {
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
  try {
    flush();
  } catch (const FileError&) {
    // Nowhere to report it; the file keeps its records that went out whole.
  }
  ::close(fd_);
}

bool RecordFile::fill() {
  if (position_ >= buffer_start_ &&
      position_ < buffer_start_ + static_cast<off_t>(buffer_.size())) {
    return true;
  }
  buffer_.resize(kChunk);
  for (;;) {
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
  const off_t start = position_ - static_cast<off_t>(pending_.size());
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::pwrite(fd_, pending_.data() + done,
                               pending_.size() - done,
                               start + static_cast<off_t>(done));
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    const int error = errno;
    // The first record that did not go out whole is the one that failed.
    // The file ends with the record before it: the cut at close removes
    // whatever part of it did go out, so the file never keeps half a record.
    auto failed = pending_records_.begin();
    while (failed->end <= done) ++failed;
    const std::size_t whole =
        failed == pending_records_.begin() ? 0 : (failed - 1)->end;
    const FileError failure{"write", error, failed->origin};
    write_failed_ = true;
    position_ = start + static_cast<off_t>(whole);
    // A file opened for reading only took nothing, and cannot be cut.
    if (read_only_) {
      logical_end_.reset();
    } else {
      logical_end_ = position_;
    }
    pending_.clear();
    pending_records_.clear();
    throw failure;
  }
  pending_.clear();
  pending_records_.clear();
}

void RecordFile::write_record(std::string_view record,
                              std::source_location origin) {
  std::string_view line_start;
  std::string_view text;
  std::string_view line_end;
  if (style_ == RecordStyle::plain) {
    text = record;
    line_end = "\r\n";
  } else if (record.empty()) {
    // A line with no columns at all: an empty line.
    if (lines_written_) line_start = "\r\n";
  } else {
    // Column 1 is not written; it says what comes before the text.
    const char control = record[0];
    if (lines_written_) {
      switch (control) {
        case '1': line_start = "\r\n\f"; break;
        case '0': line_start = "\r\n\r\n"; break;
        case '+': line_start = "\r"; break;
        default: line_start = "\r\n"; break;
      }
    } else {
      switch (control) {
        case '1': line_start = "\f"; break;
        case '0': line_start = "\r\n"; break;
        default: break;
      }
    }
    text = record.substr(1);
  }
  lines_written_ = true;
  if (line_start.empty() && text.empty() && line_end.empty()) {
    if (!logical_end_) logical_end_ = position_;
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
  if (failure) throw *failure;
}

void RecordFile::cut() {
  if (!logical_end_) return;
  struct stat info;
  if (::fstat(fd_, &info) != 0) throw FileError{"fstat", errno};
  if (info.st_size > *logical_end_ &&
      ::ftruncate(fd_, *logical_end_) != 0) {
    throw FileError{"ftruncate", errno};
  }
  buffer_.clear();
}

void RecordFile::end_last_line() {
  flush();
  if (position_ == 0) return;
  char last = '\n';
  while (::pread(fd_, &last, 1, position_ - 1) < 0) {
    if (errno != EINTR) throw FileError{"read", errno};
  }
  if (last != '\n') {
    queue({"\r\n"}, std::nullopt);
    flush();
  }
}

void RecordFile::rewind() {
  finish();
  logical_end_.reset();
  position_ = 0;
  end_of_file_ = false;
  data_ended_ = false;
}

void RecordFile::close() {
  const int fd = fd_;
  try {
    finish();
  } catch (const FileError&) {
    fd_ = -1;
    ::close(fd);
    throw;
  }
  fd_ = -1;
  if (::close(fd) != 0) throw FileError{"close", errno};
}

}  // namespace qc
