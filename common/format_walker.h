// Hands out the field codes of a layout one at a time, as writing and
// reading both walk it: repeat counts and nested groups unrolled, reversion
// when the closing parenthesis is reached with items left, and the stop at
// the first data code for which no item is left.
#pragma once

#include <cstddef>
#include <vector>

#include "common/layout_program.h"

namespace qc {

class FormatWalker {
 public:
  struct Step {
    enum class Kind {
      code,        // `code` acts now; a data code takes the next item
      record_end,  // reversion: end the record, go on in a new one
      done,        // the operation ends its current record and stops
    };
    Kind kind = Kind::done;
    const FieldCode* code = nullptr;
  };

  FormatWalker(const LayoutProgram& program, std::size_t item_count);

  // Throws std::logic_error when items are left but the part of the layout
  // that is used again holds no data code (they could never be used).
  Step next();

 private:
  struct Frame {
    const std::vector<LayoutNode>* nodes;
    std::size_t index;
    int passes_left;
  };

  const LayoutProgram& program_;
  std::size_t items_left_;
  std::vector<Frame> stack_;
  const FieldCode* repeated_ = nullptr;  // the data code being repeated
  int repeats_left_ = 0;
  std::size_t taken_this_pass_ = 0;
  bool done_ = false;
};

}  // namespace qc
