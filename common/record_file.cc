#include "common/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "common/record_split.h"

namespace qc {
namespace {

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
  if (fd_ >= 0) ::close(fd_);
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

void RecordFile::write_bytes(std::string_view bytes) {
  buffer_.clear();
  const off_t record_start = position_;
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), position_);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      write_failed_ = true;
      // The cut at close then removes the part of the record that went out,
      // so the file never keeps half a record. A file opened for reading
      // only took nothing, and cannot be cut.
      if (!read_only_) logical_end_ = record_start;
      throw FileError{"write", error};
    }
    position_ += n;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  logical_end_ = position_;
}

void RecordFile::write_record(std::string_view record) {
  std::string bytes;
  if (style_ == RecordStyle::plain) {
    bytes.reserve(record.size() + 2);
    bytes.append(record);
    bytes += "\r\n";
  } else if (record.empty()) {
    // A line with no columns at all: an empty line.
    if (lines_written_) bytes = "\r\n";
  } else {
    // Column 1 is not written; it says what comes before the text.
    const char control = record[0];
    if (lines_written_) {
      switch (control) {
        case '1': bytes = "\r\n\f"; break;
        case '0': bytes = "\r\n\r\n"; break;
        case '+': bytes = "\r"; break;
        default: bytes = "\r\n"; break;
      }
    } else {
      switch (control) {
        case '1': bytes = "\f"; break;
        case '0': bytes = "\r\n"; break;
        default: break;
      }
    }
    bytes.append(record.substr(1));
  }
  lines_written_ = true;
  if (bytes.empty()) {
    if (!logical_end_) logical_end_ = position_;
    return;
  }
  write_bytes(bytes);
}

void RecordFile::finish() {
  // After a failed write the file ends with its last whole line: the line
  // end owed to it would only fail again, and land after the cut.
  if (style_ == RecordStyle::carriage_control && lines_written_ &&
      !write_failed_) {
    lines_written_ = false;
    write_bytes("\r\n");
  }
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
  if (position_ == 0) return;
  char last = '\n';
  while (::pread(fd_, &last, 1, position_ - 1) < 0) {
    if (errno != EINTR) throw FileError{"read", errno};
  }
  if (last != '\n') write_bytes("\r\n");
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
