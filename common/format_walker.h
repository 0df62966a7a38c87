// Hands out the field codes of a layout one at a time, as writing and
// reading both walk it: repeat counts and nested groups unrolled, reversion
// when the closing parenthesis is reached with items left, and the stop at
// the first data code for which no item is left.
#pragma once

#include <array>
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
  FormatWalker(const FormatWalker&) = delete;
  FormatWalker& operator=(const FormatWalker&) = delete;

  // Throws std::logic_error when items are left but the part of the layout
  // that is used again holds no data code (they could never be used).
  Step next() {
    // Most steps repeat a data code ("4F6.3"): those are taken here.
    if (repeats_left_ > 0 && items_left_ > 0) return take_repeated();
    return walk();
  }

 private:
  // The next step in the layout's tree.
  Step walk();

  // One more pass of the data code being repeated, for the next item.
  Step take_repeated() {
    --repeats_left_;
    --items_left_;
    ++taken_this_pass_;
    return {Step::Kind::code, repeated_};
  }

  struct Frame {
    const std::vector<LayoutNode>* nodes;
    std::size_t index;
    int passes_left;
  };

  Frame& top() { return frames_[depth_ - 1]; }

  // A walk keeps one frame per open group. Layouts seldom nest groups more
  // than once or twice: their frames stay here, and only a layout nested
  // deeper takes room from the heap.
  static constexpr std::size_t kLocalFrames = 8;

  const LayoutProgram& program_;
  std::size_t items_left_;
  std::array<Frame, kLocalFrames> local_frames_;
  std::vector<Frame> deep_frames_;
  Frame* frames_ = nullptr;
  std::size_t depth_ = 0;  // frames in use
  const FieldCode* repeated_ = nullptr;  // the data code being repeated
  int repeats_left_ = 0;
  std::size_t taken_this_pass_ = 0;
  bool done_ = false;
};

}  // namespace qc
