// Where a read takes its records from: a file, the keyboard, or lines held
// in memory.
#pragma once

#include <optional>
#include <string>

namespace qc {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // The next record (CR bytes already dropped, no LF), or nullopt at the end.
  virtual std::optional<std::string> next_record() = 0;
};

}  // namespace qc
