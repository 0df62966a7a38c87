// Layouts in field-code notation, e.g. "(F8.4, 5X, A8, 5X, 2F8.4)", and the
// composing and reading of records with them. A layout is parsed once, when
// it is built, so a malformed one fails at start-up, not in the middle of a
// run. How a composed record reaches its destination is the runtime's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/field_edit.h"

namespace qc {

// An item written by a layout: a double, a single-precision real, a 32-bit
// integer or a text (its bytes; its length is L).
using OutItem = std::variant<double, float, std::int32_t, std::string_view>;

// An item read by a layout. A text item is a std::string whose size() is
// its fixed length L; reading keeps that size.
using InItem = std::variant<double*, float*, std::int32_t*, std::string*>;

class LayoutProgram;  // the parsed form, private to layout.cc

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

// Composes the records of one write operation. Records are returned in order;
// every record but the last was ended by "/" or by reversion. A record holds
// its columns from column 1, trailing blanks written by fields included.
std::vector<std::string> compose(const Layout& layout,
                                 std::span<const OutItem> items);
// The same into `records`, whose strings are written over: a caller that
// keeps them from one operation to the next composes without allocating.
void compose(const Layout& layout, std::span<const OutItem> items,
             std::vector<std::string>& records);

// Writing into a text variable: the first composed record, from its first
// character, cut or blank-padded to `length`.
std::string compose_text(const Layout& layout, std::span<const OutItem> items,
                         std::size_t length);

// Whether `value`, written with the one-field layout `field`, stands as a
// number that a read takes back: finite, and not the asterisks of a value
// too wide for the field.
bool fits_field(const Layout& field, double value);

// Where a read takes its records from.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // The next record (CR bytes already dropped, no LF), or nullopt at the end.
  virtual std::optional<std::string> next_record() = 0;
};

// Reads one or more records with `layout` into `items`. On a failure the
// items read before keep their new values; the failing item and those after
// it keep their previous values.
ReadResult read_fields(RecordSource& source, const Layout& layout,
                       std::span<const InItem> items);

// Free-form (list-directed) read of `items`, starting with a new record and
// dropping the rest of the last record used.
ReadResult free_form_read(RecordSource& source, std::span<const InItem> items);

// The first value of a free-form record as it was typed, without a repeat
// count ("2*1e7" gives "1e7"): to quote a value that was read but that the
// program cannot use.
std::string free_form_value_text(std::string_view record);

}  // namespace qc
