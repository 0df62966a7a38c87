// A new version of a file, written aside and put in the old one's place in
// one step: until then the old version stays as it was, and a new version
// that fails is removed, so a rewrite that fails half way never loses what
// the file held.
//
// The new version is a temporary file beside the file itself (beside the
// file a link leads to, so that the link stays a link and the rename stays
// within one file system), with the old one's permission bits and, where it
// may be given, its owner.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "common/file_system.h"

namespace qc {

class FileReplacement {
 public:
  // Begins the new version of `path`, whose old version is open as
  // `old_fd` (which stays the caller's). Throws FileError, leaving nothing.
  FileReplacement(FileSystem& fs, const std::filesystem::path& path,
                  int old_fd);
  // Removes a new version that has not taken the old one's place.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The new version, open for writing.
  int fd() const { return fd_; }
  // The folder in which it replaces the old one.
  std::filesystem::path folder() const { return target_.parent_path(); }
  // The new version holds the file's bytes up to here; the old one holds
  // those beyond, which have not been written over.
  off_t end() const { return end_; }
  // Bytes up to `end` have been written into the new version.
  void written_up_to(off_t end) { end_ = end; }
  // Copies the old version's bytes from end() up to `end` (or to the old
  // version's end, if shorter) into the new version.
  void copy_old_bytes(off_t end);

  // Syncs the new version and renames it over the old one. Returns the new
  // version's descriptor, the caller's from then on. Throws FileError,
  // having removed the new version.
  int commit();
  // Removes the new version; the old one is left as it was.
  void discard();

  // Removes the new versions of `path` that a run killed while writing
  // them left behind. Never fails: what cannot be removed stays.
  static void remove_leftovers(FileSystem& fs,
                               const std::filesystem::path& path);

 private:
  FileSystem& fs_;
  int old_fd_;
  int fd_ = -1;
  std::filesystem::path name_;    // the new version's
  std::filesystem::path target_;  // the file it replaces, links followed
  off_t end_ = 0;
};

}  // namespace qc
