// The calls of the operating system through which the record files reach
// the disk, behind one interface, so that a test can make any of them fail
// in-process.
//
// Each function is the system call or library function of its name: it
// returns what that returns and, on a failure, sets errno. The real file
// system retries none of them on EINTR; their callers do.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

// A failure of the operating system on a file; the runtime turns it into
// the diagnostic of the file's unit.
struct FileError {
  const char* system_call;  // "open", "read", "write", "lseek", ...
  int error;                // errno
  // For a held-back record that could not be written: where it was written.
  std::optional<std::source_location> origin = std::nullopt;
  // The change that failed could not be undone: what the run wrote may
  // stand in the file all the same.
  bool may_remain = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual int close(int fd) = 0;
  virtual ssize_t pread(int fd, void* bytes, std::size_t count,
                        off_t offset) = 0;
  virtual ssize_t pwrite(int fd, const void* bytes, std::size_t count,
                         off_t offset) = 0;
  virtual off_t lseek(int fd, off_t offset, int whence) = 0;
  virtual int fstat(int fd, struct stat* info) = 0;
  virtual int fsync(int fd) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  // The absolute name of `path`, every link followed; false on a failure.
  virtual bool realpath(const char* path, std::string& resolved) = 0;
  // Creates a new file from `name_template` (ending in "XXXXXX", which it
  // replaces) as mkostemp does.
  virtual int mkostemp(char* name_template, int flags) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int lstat(const char* path, struct stat* info) = 0;
  // The names of the entries of `folder`, "." and ".." left out; false on
  // a failure.
  virtual bool list_folder(const char* folder,
                           std::vector<std::string>& names) = 0;
  virtual int flock(int fd, int operation) = 0;
};

// The operating system's own calls.
FileSystem& real_file_system();

// Syncs the entries of `folder` ("" is the working folder): a file created
// or renamed there is then on the disk under its name. Throws FileError.
void sync_folder(FileSystem& fs, const std::filesystem::path& folder);

// Reads up to `count` bytes at `offset` of `fd` into `bytes`, a read that a
// signal interrupts made again: the number of bytes read, 0 at the end of
// the file. Throws FileError.
std::size_t read_at(FileSystem& fs, int fd, char* bytes, std::size_t count,
                    off_t offset);

// Writes `bytes` at `offset` of `fd`, counting in `done` the bytes that went
// out; 0, or the errno value that stopped it.
int write_at(FileSystem& fs, int fd, std::string_view bytes, off_t offset,
             std::size_t& done);

}  // namespace qc
