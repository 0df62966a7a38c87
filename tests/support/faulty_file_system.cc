/*
 * Wraps a real file system so a test can make chosen calls fail and can see every call that was
 * made. Each wrapped call first passes through failing, which logs the function and the file's
 * last path component in calls_, bumps that function's count and, when a schedule matches, sets
 * errno and reports failure. A schedule is either a position in the whole call log (fail_call) or
 * one occurrence of one function (fail). Descriptors are named when open or mkostemp succeeds and
 * forgotten on close, so calls made by descriptor are logged under the file's name.
 */
#include "tests/support/faulty_file_system.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace qc::test {
namespace {

// A path ending in a slash has an empty filename, so it is logged as "".
std::string last_component(std::string_view path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

// nth counts from the calls already made: after three pwrite calls, fail("pwrite", EIO, 2) fails
// the fifth pwrite. Several schedules may name the same function.
void FaultyFileSystem::fail(std::string_view function, int error, int nth) {
  failing_nth_.emplace(std::string(function),
                       std::make_pair(counts_[std::string(function)] + nth,
                                      error));
}

// index is 0-based over all functions, so fail_call(0, error) fails the very first call.
void FaultyFileSystem::fail_call(std::size_t index, int error) {
  failing_calls_[index] = error;
}

void FaultyFileSystem::limit_size(off_t bytes, std::string spared) {
  size_limit_ = bytes;
  spared_ = std::move(spared);
}

std::vector<std::string> FaultyFileSystem::functions() const {
  std::vector<std::string> names;
  for (const Call& call : calls_) names.push_back(call.function);
  return names;
}

// The call is logged and counted even when it fails, so later nth schedules count it too.
bool FaultyFileSystem::failing(std::string_view function,
                               std::string_view file) {
  const std::size_t index = calls_.size();
  calls_.push_back({std::string(function), std::string(file)});
  const int count = ++counts_[std::string(function)];
  int error = 0;
  // When both schedules match, the nth one wins because it is checked second.
  if (auto it = failing_calls_.find(index); it != failing_calls_.end()) {
    error = it->second;
  }
  auto [first, last] = failing_nth_.equal_range(function);
  for (auto it = first; it != last; ++it) {
    if (it->second.first == count) error = it->second.second;
  }
  if (error == 0) return false;
  errno = error;
  return true;
}

bool FaultyFileSystem::failing(std::string_view function, int fd) {
  auto it = names_.find(fd);
  // A descriptor not opened through this object is logged with an empty file name.
  return failing(function, it == names_.end() ? std::string() : it->second);
}

int FaultyFileSystem::open(const char* path, int flags, mode_t mode) {
  if (failing("open", last_component(path))) return -1;
  const int fd = real_.open(path, flags, mode);
  if (fd >= 0) names_[fd] = last_component(path);
  return fd;
}

int FaultyFileSystem::close(int fd) {
  const bool fails = failing("close", fd);
  // errno is saved before the real close, which may change it, so the planned error still reaches
  // the caller.
  const int error = errno;
  // A close that fails has still released the descriptor, as on Linux.
  const int result = real_.close(fd);
  names_.erase(fd);
  if (!fails) return result;
  errno = error;
  return -1;
}

ssize_t FaultyFileSystem::pread(int fd, void* bytes, std::size_t count,
                                off_t offset) {
  if (failing("pread", fd)) return -1;
  return real_.pread(fd, bytes, count, offset);
}

ssize_t FaultyFileSystem::pwrite(int fd, const void* bytes, std::size_t count,
                                 off_t offset) {
  if (failing("pwrite", fd)) return -1;
  // The limit applies only to regular files other than the spared name. For example, with a limit
  // of 100, a write of 30 bytes at offset 90 writes only 10, and a write at offset 100 fails with
  // EFBIG.
  if (size_limit_ && count > 0 && names_[fd] != spared_) {
    struct stat info;
    // The fstat here calls real_ directly, so it is neither logged nor subject to a planned
    // failure.
    if (real_.fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      if (offset >= *size_limit_) {
        errno = EFBIG;
        return -1;
      }
      if (static_cast<off_t>(count) > *size_limit_ - offset) {
        count = static_cast<std::size_t>(*size_limit_ - offset);
      }
    }
  }
  return real_.pwrite(fd, bytes, count, offset);
}

off_t FaultyFileSystem::lseek(int fd, off_t offset, int whence) {
  if (failing("lseek", fd)) return -1;
  return real_.lseek(fd, offset, whence);
}

int FaultyFileSystem::fstat(int fd, struct stat* info) {
  if (failing("fstat", fd)) return -1;
  return real_.fstat(fd, info);
}

int FaultyFileSystem::fsync(int fd) {
  if (failing("fsync", fd)) return -1;
  return real_.fsync(fd);
}

int FaultyFileSystem::ftruncate(int fd, off_t length) {
  if (failing("ftruncate", fd)) return -1;
  return real_.ftruncate(fd, length);
}

int FaultyFileSystem::fchown(int fd, uid_t owner, gid_t group) {
  if (failing("fchown", fd)) return -1;
  return real_.fchown(fd, owner, group);
}

int FaultyFileSystem::fchmod(int fd, mode_t mode) {
  if (failing("fchmod", fd)) return -1;
  return real_.fchmod(fd, mode);
}

bool FaultyFileSystem::realpath(const char* path, std::string& resolved) {
  if (failing("realpath", last_component(path))) return false;
  return real_.realpath(path, resolved);
}

int FaultyFileSystem::mkostemp(char* name_template, int flags) {
  if (failing("mkostemp", last_component(name_template))) return -1;
  const int fd = real_.mkostemp(name_template, flags);
  if (fd >= 0) names_[fd] = last_component(name_template);
  return fd;
}

int FaultyFileSystem::rename(const char* from, const char* to) {
  if (failing("rename", last_component(from))) return -1;
  return real_.rename(from, to);
}

int FaultyFileSystem::unlink(const char* path) {
  if (failing("unlink", last_component(path))) return -1;
  return real_.unlink(path);
}

int FaultyFileSystem::lstat(const char* path, struct stat* info) {
  if (failing("lstat", last_component(path))) return -1;
  return real_.lstat(path, info);
}

bool FaultyFileSystem::list_folder(const char* folder,
                                   std::vector<std::string>& names) {
  if (failing("list_folder", last_component(folder))) return false;
  return real_.list_folder(folder, names);
}

int FaultyFileSystem::flock(int fd, int operation) {
  if (failing("flock", fd)) return -1;
  return real_.flock(fd, operation);
}

testing::AssertionResult only_reads(const FaultyFileSystem& fs,
                                    std::initializer_list<std::string> except) {
  testing::AssertionResult result = testing::AssertionSuccess();
  bool writes = false;
  for (const FaultyFileSystem::Call& call : fs.calls()) {
    // Every call on a file named in except passes, whatever the function, before the function
    // check runs.
    if (std::find(except.begin(), except.end(), call.file) != except.end()) continue;
    if (call.function == "open" || call.function == "fstat" ||
        call.function == "pread" || call.function == "close") {
      continue;
    }
    // The failure lists each offending call, not only the first one.
    if (!writes) result = testing::AssertionFailure() << "calls beyond reading:";
    writes = true;
    result << "\n  " << call.function << " " << call.file;
  }
  return result;
}

}  // namespace qc::test
