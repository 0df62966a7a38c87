/*
 * Creates and removes temporary lab folders, reads and writes their files by bare name, lists
 * them, and builds a clock that never moves. Each TempLab owns its folder: the constructor makes
 * it under a unique name and the destructor deletes it with everything inside, so tests never
 * share files.
 */
#include "tests/support/lab.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace qc::test {

TempLab::TempLab() {
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer, and
  // its new content becomes the folder path.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "qc-lab-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

TempLab::~TempLab() {
  // Errors are collected and dropped, since a destructor must not throw.
  std::error_code ignored;
  // Restore permissions a test may have taken away, so everything goes.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempLab::file(std::string_view name) const {
  return path_ / std::filesystem::path(std::string(name));
}

void TempLab::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state after the write reflects both a failed open and a short write, so one check
  // covers both.
  if (!out) throw std::runtime_error("cannot write " + file(name).string());
}

std::string TempLab::read(std::string_view name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file(name).string());
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

bool TempLab::exists(std::string_view name) const {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link still counts as existing.
  return std::filesystem::exists(
      std::filesystem::symlink_status(file(name), error));
}

std::vector<std::string> TempLab::files() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator has no fixed order; sorting makes the list comparable with expected
  // vectors.
  std::sort(names.begin(), names.end());
  return names;
}

Files regular_files(const TempLab& lab) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(lab.path())) {
    // Links are skipped first because is_regular_file follows them.
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    files[name] = lab.read(name);
  }
  return files;
}

qc::Clock fixed_clock(qc::ClockReading reading) {
  // The reading is captured by value, so the clock stays valid after the caller's copy is gone.
  return [reading] { return reading; };
}

}  // namespace qc::test
