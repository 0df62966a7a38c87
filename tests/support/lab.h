// Temporary lab folders and a fixed clock, for tests that run a program
// in-process or as a real binary.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime.h"

namespace qc::test {

// A fresh folder under the system's temporary folder, removed with all its
// content when the TempLab goes out of scope. File names are byte strings,
// as the programs use them ("Refus\xE9s.txt").
class TempLab {
 public:
  TempLab();
  ~TempLab();
  TempLab(const TempLab&) = delete;
  TempLab& operator=(const TempLab&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(std::string_view name) const;

  // Writes `bytes` as the whole content of `name`.
  void write(std::string_view name, std::string_view bytes) const;
  // The whole content of `name`; throws std::runtime_error when missing.
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  // Names of the folder's entries, sorted.
  std::vector<std::string> files() const;

 private:
  std::filesystem::path path_;
};

// name -> bytes of every regular file of the lab; links and folders are
// left out (a link to /dev/full reads as endless zero bytes).
using Files = std::map<std::string, std::string>;
Files regular_files(const TempLab& lab);

// A clock that always gives `reading`.
qc::Clock fixed_clock(qc::ClockReading reading);

// The reading used by the end-to-end tests: 2001-03-03 14:05:09.000.
inline constexpr qc::ClockReading kTestReading{2001, 3, 3, 14, 5, 9, 0};
inline constexpr const char* kTestFaketime = "2001-03-03 14:05:09";
// The report of the day's series, named from that time.
inline constexpr const char* kReportName = "QC_0303_140509.doc";

}  // namespace qc::test
