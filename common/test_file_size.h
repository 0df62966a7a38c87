// A limit on the size of the files this process writes, for the tests of a
// write that fails part-way, as when the disk fills during it. SIGXFSZ is
// ignored meanwhile, so that such a write fails with EFBIG; the limit and
// the signal's handling are restored when the object goes out of scope.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <system_error>

namespace qc {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) fail("getrlimit");
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) fail("setrlimit");
    saved_handler_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, saved_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  [[noreturn]] static void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
  }

  rlimit saved_{};
  sighandler_t saved_handler_ = SIG_DFL;
};

}  // namespace qc
