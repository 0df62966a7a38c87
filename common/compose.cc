#include "common/compose.h"

#include <algorithm>
#include <cmath>

#include "common/field_edit.h"
#include "common/format_walker.h"

namespace qc {
namespace {

using Kind = FieldCode::Kind;
using StepKind = FormatWalker::Step::Kind;

// The records of one write operation, composed into the strings of
// `records`: a string already there is written over, keeping its room.
class RecordBuilder {
 public:
  explicit RecordBuilder(std::vector<std::string>& records)
      : records_(records) {
    start_record();
  }

  // The next `width` columns, blank until written; the position moves
  // past them.
  std::span<char> columns(std::size_t width) {
    const std::size_t end = column_ + width;
    if (record_->size() < end) lay_blanks(end);
    if (end_ < end) end_ = end;
    const std::span<char> field(record_->data() + column_, width);
    column_ = end;
    return field;
  }
  void write(std::string_view text) {
    text.copy(columns(text.size()).data(), text.size());
  }
  void move_right(std::size_t n) { column_ += n; }
  void move_to(std::size_t column) { column_ = column - 1; }
  void next_record() {
    end_record();
    start_record();
  }
  // Ends the last record, and drops the strings of `records` that this
  // operation did not use.
  void finish() {
    end_record();
    records_.resize(count_);
  }

 private:
  static constexpr std::size_t kLineRoom = 160;

  void start_record() {
    if (count_ == records_.size()) records_.emplace_back();
    record_ = &records_[count_++];
    record_->clear();
    column_ = 0;
    end_ = 0;
  }
  void end_record() { record_->resize(end_); }
  // Blanks ahead of the fields, a line's worth at once rather than field by
  // field; the record is cut after its rightmost column written when it
  // ends. Seldom needed, so kept out of the way of the fields.
  [[gnu::noinline]] void lay_blanks(std::size_t end) {
    record_->resize(std::max(end, kLineRoom), ' ');
  }

  std::vector<std::string>& records_;
  std::size_t count_ = 0;  // records begun, the current one included
  std::string* record_ = nullptr;  // the current one
  std::size_t column_ = 0;
  std::size_t end_ = 0;  // after the rightmost column written
};

void write_item(RecordBuilder& record, const Layout& layout,
                const FieldCode& code, const OutItem& item) {
  switch (code.kind) {
    case Kind::real:
      if (const double* d = std::get_if<double>(&item)) {
        return edit_real(record.columns(static_cast<std::size_t>(code.width)),
                         *d, code.decimals, kDoubleDigitsOut);
      }
      if (const float* f = std::get_if<float>(&item)) {
        return edit_real(record.columns(static_cast<std::size_t>(code.width)),
                         *f, code.decimals, kFloatDigitsOut);
      }
      break;
    case Kind::integer:
      if (const std::int32_t* i = std::get_if<std::int32_t>(&item)) {
        return edit_integer(
            record.columns(static_cast<std::size_t>(code.width)), *i);
      }
      break;
    case Kind::text:
      if (const std::string_view* t = std::get_if<std::string_view>(&item)) {
        const std::size_t width =
            code.width == 0 ? t->size() : static_cast<std::size_t>(code.width);
        return edit_text(record.columns(width), *t);
      }
      break;
    default:
      break;
  }
  item_mismatch(layout);
}

}  // namespace

void compose(const Layout& layout, std::span<const OutItem> items,
             std::vector<std::string>& records) {
  RecordBuilder record(records);
  FormatWalker walker(layout.program(), items.size());
  std::size_t next_item = 0;
  for (;;) {
    const FormatWalker::Step step = walker.next();
    if (step.kind == StepKind::done) break;
    if (step.kind == StepKind::record_end) {
      record.next_record();
      continue;
    }
    const FieldCode& code = *step.code;
    switch (code.kind) {
      case Kind::skip:
        record.move_right(static_cast<std::size_t>(code.count));
        break;
      case Kind::tab:
        record.move_to(static_cast<std::size_t>(code.count));
        break;
      case Kind::slash:
        record.next_record();
        break;
      case Kind::literal:
        record.write(code.literal);
        break;
      default:
        write_item(record, layout, code, items[next_item++]);
        break;
    }
  }
  record.finish();
}

std::vector<std::string> compose(const Layout& layout,
                                 std::span<const OutItem> items) {
  std::vector<std::string> records;
  // Room for the records of most operations, taken at once.
  records.reserve(4);
  compose(layout, items, records);
  return records;
}

std::string compose_text(const Layout& layout, std::span<const OutItem> items,
                         std::size_t length) {
  std::string text = compose(layout, items).front();
  text.resize(length, ' ');
  return text;
}

bool fits_field(const Layout& field, double value) {
  if (!std::isfinite(value)) return false;
  const OutItem item = value;
  return compose(field, std::span(&item, 1)).front().find('*') ==
         std::string::npos;
}

}  // namespace qc
