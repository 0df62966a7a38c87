#include "common/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qc {
namespace {

// The size of one piece of the copy of the old version.
constexpr std::size_t kCopyChunk = 64 * 1024;

// A new version is named after the file: this mark, then six random
// letters and digits.
constexpr std::string_view kNewVersionMark = ".new.";

bool random_part(std::string_view part) {
  return part.size() == 6 &&
         std::all_of(part.begin(), part.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

// Whether `name` is a new version of `file`. Earlier versions of the
// programs wrote them as the file's name, a point and the six characters
// alone: such a name is taken for one only when its characters are plainly
// random (an upper-case letter after the first character, or one with a
// digit), so that a copy a person named "Ref_mat.txt.backup" is never
// taken for one.
bool is_new_version(std::string_view name, std::string_view file) {
  if (!name.starts_with(file)) return false;
  name.remove_prefix(file.size());
  if (name.starts_with(kNewVersionMark)) {
    return random_part(name.substr(kNewVersionMark.size()));
  }
  if (!name.starts_with('.')) return false;
  name.remove_prefix(1);
  if (!random_part(name)) return false;
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const bool lower_or_digit = std::any_of(name.begin(), name.end(), [&](char c) {
    return !upper(c);
  });
  return lower_or_digit &&
         (std::any_of(name.begin() + 1, name.end(), upper) ||
          (upper(name[0]) && std::any_of(name.begin(), name.end(), digit)));
}

}  // namespace

FileReplacement::FileReplacement(FileSystem& fs,
                                 const std::filesystem::path& path, int old_fd)
    : fs_(fs), old_fd_(old_fd) {
  struct stat info;
  if (fs_.fstat(old_fd_, &info) != 0) throw FileError{"fstat", errno};
  std::string resolved;
  if (!fs_.realpath(path.c_str(), resolved)) {
    throw FileError{"realpath", errno};
  }
  target_ = resolved;
  std::string name = resolved + std::string(kNewVersionMark) + "XXXXXX";
  const int fd = fs_.mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw FileError{"open", errno};
  fd_ = fd;
  name_ = name;
  // The file keeps its owner where we may give it (we are its owner, or
  // root), and its group and permission bits in any case: in a lab shared
  // by a group, the next member must still be able to write it.
  if (fs_.fchown(fd_, info.st_uid, info.st_gid) != 0 &&
      fs_.fchown(fd_, static_cast<uid_t>(-1), info.st_gid) != 0) {
    // Neither the owner nor the group may be given (a member of the file's
    // group who is not the file's owner may give the group). Only a new
    // version that would end in another group is refused.
    const int error = errno;
    struct stat made;
    if (fs_.fstat(fd_, &made) != 0 || made.st_gid != info.st_gid) {
      discard();
      throw FileError{"fchown", error};
    }
  }
  if (fs_.fchmod(fd_, info.st_mode & 07777) != 0) {
    const FileError failure{"fchmod", errno};
    discard();
    throw failure;
  }
}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::copy_old_bytes(off_t end) {
  std::string bytes;
  while (end_ < end) {
    bytes.resize(static_cast<std::size_t>(
        std::min<off_t>(end - end_, static_cast<off_t>(kCopyChunk))));
    const std::size_t n =
        read_at(fs_, old_fd_, bytes.data(), bytes.size(), end_);
    if (n == 0) break;
    std::size_t done = 0;
    const int error =
        write_at(fs_, fd_, std::string_view(bytes).substr(0, n), end_, done);
    if (error != 0) throw FileError{"write", error};
    end_ += static_cast<off_t>(n);
  }
}

void FileReplacement::remove_leftovers(FileSystem& fs,
                                       const std::filesystem::path& path) {
  std::string resolved;
  if (!fs.realpath(path.c_str(), resolved)) return;
  const std::filesystem::path target = resolved;
  const std::string file = target.filename().string();
  std::vector<std::string> names;
  if (!fs.list_folder(target.parent_path().c_str(), names)) return;
  for (const std::string& name : names) {
    if (!is_new_version(name, file)) continue;
    const std::filesystem::path leftover = target.parent_path() / name;
    struct stat info;
    // Only a regular file: a link or a folder of such a name is not ours.
    if (fs.lstat(leftover.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      fs.unlink(leftover.c_str());
    }
  }
}

int FileReplacement::commit() {
  try {
    // Synced first: a crash after the rename must not find an empty file.
    if (fs_.fsync(fd_) != 0) throw FileError{"fsync", errno};
    if (fs_.rename(name_.c_str(), target_.c_str()) != 0) {
      throw FileError{"rename", errno};
    }
  } catch (const FileError&) {
    discard();
    throw;
  }
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void FileReplacement::discard() {
  if (fd_ < 0) return;
  fs_.close(fd_);
  fd_ = -1;
  fs_.unlink(name_.c_str());
}

}  // namespace qc
