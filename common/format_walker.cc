/*
 * The walker keeps a stack of frames, one per open group, with the root frame for the outer list
 * making a single pass. walk descends into groups and makes a group's extra passes. It also arms
 * the repeat of a data code, and next then hands that code out once per item. At the end of the
 * outer list with items left, walk resumes at reversion_index and reports a record end.
 */
#include "common/format_walker.h"

#include <stdexcept>

namespace qc {

FormatWalker::FormatWalker(const LayoutProgram& program,
                           std::size_t item_count)
    : program_(program), items_left_(item_count) {
  if (program_.depth <= kLocalFrames) {
    frames_ = local_frames_.data();
  } else {
    deep_frames_.resize(program_.depth);
    frames_ = deep_frames_.data();
  }
  frames_[depth_++] = {&program_.nodes, 0, 1};
}

FormatWalker::Step FormatWalker::walk() {
  using Kind = Step::Kind;
  while (!done_) {
    if (repeats_left_ > 0) {
      if (items_left_ == 0) break;
      return take_repeated();
    }
    Frame& frame = top();
    if (frame.index == frame.nodes->size()) {
      if (depth_ > 1) {
        // For example, for 2(I3,F5.1) the first pass rewinds the group's index. After the second
        // pass the frame is popped and the parent moves past the group node.
        if (--frame.passes_left > 0) {
          frame.index = 0;
        } else {
          --depth_;
          ++top().index;
        }
        continue;
      }
      // The closing outer parenthesis.
      if (items_left_ == 0) break;
      // This counts items taken since the last reversion. Zero means the reused part takes none,
      // so reverting again would loop forever.
      if (taken_this_pass_ == 0) {
        throw std::logic_error(
            "layout has no field code for the items left over");
      }
      taken_this_pass_ = 0;
      frame.index = program_.reversion_index;
      return {Kind::record_end, nullptr};
    }
    const LayoutNode& node = (*frame.nodes)[frame.index];
    if (node.is_group) {
      frames_[depth_++] = {&node.group, 0, node.repeat};
      continue;
    }
    // The index moves past the node before it is returned or repeated, so the next walk resumes
    // after it.
    ++frame.index;
    if (node.code.takes_item()) {
      if (items_left_ == 0) break;
      repeated_ = &node.code;
      repeats_left_ = node.repeat;
      continue;
    }
    return {Kind::code, &node.code};
  }
  done_ = true;
  return {Kind::done, nullptr};
}

}  // namespace qc
