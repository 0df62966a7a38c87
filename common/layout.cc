/*
 * Keeps a layout's text beside the program parse_layout builds from it, so a malformed layout
 * throws as soon as the Layout is constructed. Copying clones the program into its own allocation
 * instead of sharing it. Moving takes the pointer and leaves the source without a program.
 * item_mismatch puts the layout's text into its message.
 */
#include "common/layout.h"

#include <stdexcept>

namespace qc {

Layout::Layout(std::string_view text)
    : text_(text),
      program_(std::make_unique<LayoutProgram>(parse_layout(text))) {}

Layout::~Layout() = default;

Layout::Layout(const Layout& other)
    : text_(other.text_),
      program_(std::make_unique<LayoutProgram>(*other.program_)) {}

Layout& Layout::operator=(const Layout& other) {
  if (this != &other) {
    text_ = other.text_;
    program_ = std::make_unique<LayoutProgram>(*other.program_);
  }
  return *this;
}

Layout::Layout(Layout&&) noexcept = default;
Layout& Layout::operator=(Layout&&) noexcept = default;

void item_mismatch(const Layout& layout) {
  throw std::invalid_argument("item does not match its field code in " +
                              layout.text());
}

}  // namespace qc
