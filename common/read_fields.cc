/*
 * Reads fixed-column fields from records into typed items, driven by a FormatWalker over the
 * layout's program. Each step either takes the next record (a slash or a record_end step), moves
 * the column (X relative, T absolute and 1-based), or converts the next field into the next item.
 * Columns past a record's end read as blanks. A failed conversion returns at once through
 * failed_read with the field as it stood, and the items before it keep their new values.
 */
#include "common/read_fields.h"

#include <stdexcept>

#include "common/format_walker.h"

namespace qc {
namespace {

using Kind = FieldCode::Kind;
using StepKind = FormatWalker::Step::Kind;

// The columns [column, column + width) of `record` that it holds.
std::string_view as_it_stood(const std::string& record, std::size_t column,
                             std::size_t width) {
  // A column at or past the end gives an empty view; substr clips a width running past the end, so
  // the view may be shorter than width.
  return column < record.size()
             ? std::string_view(record).substr(column, width)
             : std::string_view();
}

// The same columns, blank beyond the record's end.
std::string columns(const std::string& record, std::size_t column,
                    std::size_t width) {
  std::string field(as_it_stood(record, column, width));
  // Padding keeps a short or absent field at full width: columns("abc", 0, 5) gives "abc" followed
  // by two blanks.
  field.resize(width, ' ');
  return field;
}

}  // namespace

ReadResult read_fields(RecordSource& source, const Layout& layout,
                       std::span<const InItem> items) {
  ReadResult result;
  // A first record is taken before the first step, so an empty source ends the read with
  // kEndOfFile.
  std::optional<std::string> record = source.next_record();
  if (!record) {
    result.status = kEndOfFile;
    return result;
  }
  std::size_t column = 0;
  FormatWalker walker(layout.program(), items.size());
  std::size_t next_item = 0;
  for (;;) {
    const FormatWalker::Step step = walker.next();
    if (step.kind == StepKind::done) break;
    const FieldCode* code = step.code;
    // The record_end test comes first, so code is dereferenced only for a step that is not
    // record_end.
    if (step.kind == StepKind::record_end || code->kind == Kind::slash) {
      record = source.next_record();
      if (!record) {
        result.status = kEndOfFile;
        return result;
      }
      column = 0;
      continue;
    }
    switch (code->kind) {
      case Kind::skip:
        column += static_cast<std::size_t>(code->count);
        continue;
      case Kind::tab:
        // Tn is 1-based: T1 goes to column 0, T27 to column 26.
        column = static_cast<std::size_t>(code->count) - 1;
        continue;
      case Kind::literal:
        throw std::invalid_argument("a literal cannot be read, in " +
                                    layout.text());
      default:
        break;
    }

    const InItem& item = items[next_item++];
    FieldRead outcome;
    std::size_t width = static_cast<std::size_t>(code->width);
    if (code->kind == Kind::real) {
      // Values go into a local and reach the item only on kReadOk, so a failing item keeps its
      // previous value.
      const std::string field = columns(*record, column, width);
      double value = 0;
      if (double* const* d = std::get_if<double*>(&item)) {
        outcome = read_real(field, code->decimals, false, value);
        if (outcome.status == kReadOk) **d = value;
      } else if (float* const* f = std::get_if<float*>(&item)) {
        outcome = read_real(field, code->decimals, true, value);
        if (outcome.status == kReadOk) **f = static_cast<float>(value);
      } else {
        item_mismatch(layout);
      }
    } else if (code->kind == Kind::integer) {
      std::int32_t* const* i = std::get_if<std::int32_t*>(&item);
      if (i == nullptr) item_mismatch(layout);
      std::int32_t value = 0;
      outcome = read_integer(columns(*record, column, width), value);
      if (outcome.status == kReadOk) **i = value;
    } else {
      std::string* const* t = std::get_if<std::string*>(&item);
      if (t == nullptr) item_mismatch(layout);
      // A bare A takes the target string's current length: a 12-character string reads 12 columns.
      if (width == 0) width = (*t)->size();
      read_text(columns(*record, column, width), **t);
    }

    // The failure gets the field unpadded, as the record held it, and the column where it began.
    if (outcome.status != kReadOk) {
      return failed_read(outcome, *record, column,
                         as_it_stood(*record, column, width));
    }
    // Only after a successful read does the column move past the field.
    column += width;
  }
  return result;
}

}  // namespace qc
