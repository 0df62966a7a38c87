// A file system for tests: the real one, but any call can be made to fail,
// files can be given a size limit, and every call is logged in order.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"

namespace qc::test {

class FaultyFileSystem final : public FileSystem {
 public:
  // One call made: the function's name ("open", "pwrite", "fsync", ...)
  // and the last component of the name of the file it concerns (for a
  // descriptor, the name it was opened or created under).
  struct Call {
    std::string function;
    std::string file;
    bool operator==(const Call&) const = default;
  };

  // The `nth` call (from 1) of `function` from now on fails with `error`
  // and does nothing else.
  void fail(std::string_view function, int error, int nth = 1);
  // The call at `index` of the log (from 0) fails with `error`.
  void fail_call(std::size_t index, int error);
  // Regular files written take at most `bytes`, as a full disk or a file
  // size limit would: a write that would pass the limit writes up to it,
  // one that starts at or beyond it fails with EFBIG. A file named
  // `spared` is left free.
  void limit_size(off_t bytes, std::string spared = {});

  // Every call made, in order.
  const std::vector<Call>& calls() const { return calls_; }
  // The functions of the calls made, in order.
  std::vector<std::string> functions() const;

  int open(const char* path, int flags, mode_t mode) override;
  int close(int fd) override;
  ssize_t pread(int fd, void* bytes, std::size_t count, off_t offset) override;
  ssize_t pwrite(int fd, const void* bytes, std::size_t count,
                 off_t offset) override;
  off_t lseek(int fd, off_t offset, int whence) override;
  int fstat(int fd, struct stat* info) override;
  int fsync(int fd) override;
  int ftruncate(int fd, off_t length) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int fchmod(int fd, mode_t mode) override;
  bool realpath(const char* path, std::string& resolved) override;
  int mkostemp(char* name_template, int flags) override;
  int rename(const char* from, const char* to) override;
  int unlink(const char* path) override;
  int lstat(const char* path, struct stat* info) override;
  bool list_folder(const char* folder,
                   std::vector<std::string>& names) override;
  int flock(int fd, int operation) override;

 private:
  // Logs the call; true when it is to fail (errno then set).
  bool failing(std::string_view function, std::string_view file);
  bool failing(std::string_view function, int fd);

  FileSystem& real_ = real_file_system();
  std::vector<Call> calls_;
  std::map<std::size_t, int> failing_calls_;  // log index -> errno
  // function -> (nth call to come, errno)
  std::multimap<std::string, std::pair<int, int>, std::less<>> failing_nth_;
  std::map<std::string, int, std::less<>> counts_;
  std::map<int, std::string> names_;  // descriptor -> file name
  std::optional<off_t> size_limit_;
  std::string spared_;
};

// Whether every call that `fs` logged, save those on a file named in
// `except`, only reads: open, fstat, pread or close.
testing::AssertionResult only_reads(const FaultyFileSystem& fs,
                                    std::initializer_list<std::string> except = {});

}  // namespace qc::test
