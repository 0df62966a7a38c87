/*
 * RealFileSystem forwards every FileSystem call to the operating-system function of the same name,
 * and real_file_system hands out one shared instance of it. sync_folder, read_at and write_at work
 * through whatever FileSystem they are given, so a test's faulty one reaches them too. The EINTR
 * retries that the interface leaves to callers happen in read_at and write_at.
 */
#include "common/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qc {
namespace {

class RealFileSystem final : public FileSystem {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    return ::open(path, flags, mode);
  }
  int close(int fd) override { return ::close(fd); }
  ssize_t pread(int fd, void* bytes, std::size_t count,
                off_t offset) override {
    return ::pread(fd, bytes, count, offset);
  }
  ssize_t pwrite(int fd, const void* bytes, std::size_t count,
                 off_t offset) override {
    return ::pwrite(fd, bytes, count, offset);
  }
  off_t lseek(int fd, off_t offset, int whence) override {
    return ::lseek(fd, offset, whence);
  }
  int fstat(int fd, struct stat* info) override { return ::fstat(fd, info); }
  int fsync(int fd) override { return ::fsync(fd); }
  int ftruncate(int fd, off_t length) override {
    return ::ftruncate(fd, length);
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    return ::fchown(fd, owner, group);
  }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  bool realpath(const char* path, std::string& resolved) override {
    // Given nullptr, realpath allocates the name with malloc, so it is copied into `resolved` and
    // freed here.
    char* name = ::realpath(path, nullptr);
    if (name == nullptr) return false;
    resolved = name;
    std::free(name);
    return true;
  }
  int mkostemp(char* name_template, int flags) override {
    return ::mkostemp(name_template, flags);
  }
  int rename(const char* from, const char* to) override {
    return std::rename(from, to);
  }
  int unlink(const char* path) override { return ::unlink(path); }
  int lstat(const char* path, struct stat* info) override {
    return ::lstat(path, info);
  }
  bool list_folder(const char* folder,
                   std::vector<std::string>& names) override {
    DIR* dir = ::opendir(folder);
    if (dir == nullptr) return false;
    names.clear();
    // readdir returns null both at the end of the folder and on a failure, and only errno tells
    // them apart, so errno is cleared first. It is then saved across closedir and restored, so the
    // caller sees readdir's error.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
  }
  int flock(int fd, int operation) override { return ::flock(fd, operation); }
};

}  // namespace

FileSystem& real_file_system() {
  // A function-local static: one instance, built on the first call and returned by every call.
  static RealFileSystem file_system;
  return file_system;
}

void sync_folder(FileSystem& fs, const std::filesystem::path& folder) {
  // An empty path stands for the working folder, opened as ".".
  const char* name = folder.empty() ? "." : folder.c_str();
  const int fd = fs.open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) throw FileError{"open", errno};
  if (fs.fsync(fd) != 0) {
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    fs.close(fd);
    // A file system that cannot sync a folder keeps its entries otherwise.
    if (error != EINVAL) throw FileError{"fsync", error};
    return;
  }
  fs.close(fd);
}

std::size_t read_at(FileSystem& fs, int fd, char* bytes, std::size_t count,
                    off_t offset) {
  for (;;) {
    const ssize_t n = fs.pread(fd, bytes, count, offset);
    // A short read is returned as it is; only an interrupted read is made again.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw FileError{"read", errno};
  }
}

int write_at(FileSystem& fs, int fd, std::string_view bytes, off_t offset,
             std::size_t& done) {
  done = 0;
  // This loop covers partial writes. For example, with 100 bytes, a pwrite that returns 60 is
  // followed by one that writes the other 40 at offset + 60.
  while (done < bytes.size()) {
    const ssize_t n = fs.pwrite(fd, bytes.data() + done, bytes.size() - done,
                                offset + static_cast<off_t>(done));
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      // Unlike read_at, this reports the failure instead of throwing, and `done` still holds the
      // bytes written before it.
      return errno;
    }
  }
  return 0;
}

}  // namespace qc
