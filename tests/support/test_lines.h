// A record source over lines held in memory, for the tests of reading.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/record_source.h"

namespace qc {

class TestLines : public RecordSource {
 public:
  explicit TestLines(std::vector<std::string> lines)
      : lines_(std::move(lines)) {}
  std::optional<std::string> next_record() override {
    if (next_ >= lines_.size()) return std::nullopt;
    return lines_[next_++];
  }
  // How many records the reads have taken so far.
  std::size_t taken() const { return next_; }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

}  // namespace qc
