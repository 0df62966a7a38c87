// Preloaded into a program run by the fault tests: a limit on the size of
// the regular files the program writes, as RLIMIT_FSIZE sets it, except for
// one file named in the environment. So one file can take a whole batch of
// records while the next file written runs out of room part-way, which a
// limit on the whole process cannot show when the first batch is the larger.
//
//   QC_SIZE_LIMIT          the limit, in bytes
//   QC_SIZE_LIMIT_SPARES   the name (last component) of the file left free
//
// A positioned write that would pass the limit writes up to it; one that
// starts at or beyond it fails with EFBIG. The programs write their files
// with positioned writes only.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using PositionedWrite = ssize_t (*)(int, const void*, size_t, off_t);

// The limit for `fd`, or -1 when it has none.
off_t limit_for(int fd) {
  const char* limit = std::getenv("QC_SIZE_LIMIT");
  if (limit == nullptr) return -1;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  if (const char* spared = std::getenv("QC_SIZE_LIMIT_SPARES")) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n > 0) {
      path[n] = '\0';
      const char* slash = std::strrchr(path, '/');
      if (std::strcmp(slash == nullptr ? path : slash + 1, spared) == 0) {
        return -1;
      }
    }
  }
  return static_cast<off_t>(std::strtoll(limit, nullptr, 10));
}

ssize_t limited_write(const char* name, int fd, const void* bytes,
                      size_t count, off_t offset) {
  const auto next = reinterpret_cast<PositionedWrite>(dlsym(RTLD_NEXT, name));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const off_t limit = limit_for(fd);
  if (limit >= 0 && count > 0) {
    if (offset >= limit) {
      errno = EFBIG;
      return -1;
    }
    if (static_cast<off_t>(count) > limit - offset) {
      count = static_cast<size_t>(limit - offset);
    }
  }
  return next(fd, bytes, count, offset);
}

}  // namespace

extern "C" {

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  return limited_write("pwrite", fd, bytes, count, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off_t offset) {
  return limited_write("pwrite64", fd, bytes, count, offset);
}

}  // extern "C"
