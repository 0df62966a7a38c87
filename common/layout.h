// A layout in field-code notation, e.g. "(F8.4, 5X, A8, 5X, 2F8.4)", parsed
// once when it is built, so that a malformed one fails at start-up, not in
// the middle of a run.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/layout_program.h"

namespace qc {

class Layout {
 public:
  // Parses `text` (already encoded: literals hold the destination's bytes).
  // Throws std::invalid_argument with the offending position on a malformed
  // layout.
  explicit Layout(std::string_view text);
  ~Layout();
  Layout(const Layout&);
  Layout& operator=(const Layout&);
  Layout(Layout&&) noexcept;
  Layout& operator=(Layout&&) noexcept;

  const std::string& text() const { return text_; }
  const LayoutProgram& program() const { return *program_; }

 private:
  std::string text_;
  std::unique_ptr<LayoutProgram> program_;
};

// Throws std::invalid_argument: an item given to `layout` does not match the
// data code that takes it.
[[noreturn]] void item_mismatch(const Layout& layout);

}  // namespace qc
