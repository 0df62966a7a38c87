#include "common/free_form.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qc {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One value as typed: its text (quotes removed for a quoted one) and where
// it began in the record. The text is a view of the record, or of the
// reader's copy of a quoted value.
struct Value {
  std::string_view text;
  std::size_t start = 0;  // index in the record of the value's first char
  bool quoted = false;
  bool null = false;      // r* alone
  long long repeat = 1;
};

class FreeFormReader {
 public:
  FreeFormReader(RecordSource& source, std::span<const InItem> items,
                 FreeFormRules rules)
      : source_(source), items_(items), rules_(rules) {}

  ReadResult run() {
    ReadResult result;
    if (items_.empty()) {
      // Even a read of nothing uses up one record.
      if (!source_.next_record()) result.status = kEndOfFile;
      return result;
    }
    // True right after a value: a comma then is that value's separator.
    // False at the start and after a comma: a comma then is a null value.
    bool after_value = false;
    std::size_t next = 0;
    while (next < items_.size()) {
      // The reader starts with no record: the first pass takes one.
      if (pos_ >= record_.size()) {
        std::optional<std::string> r = source_.next_record();
        if (!r) {
          result.status = kEndOfFile;
          return result;
        }
        record_ = std::move(*r);
        pos_ = 0;
        continue;
      }
      const char c = record_[pos_];
      if (is_space(c)) {
        ++pos_;
        continue;
      }
      if (c == ',') {
        ++pos_;
        if (after_value) {
          after_value = false;
        } else {
          if (rules_.left_out == LeftOutItems::refuse) return refused(pos_ - 1);
          ++next;  // a null value: the item keeps what it held
        }
        continue;
      }
      if (c == '/') {
        if (rules_.left_out == LeftOutItems::refuse) return refused(pos_);
        return result;
      }

      const Value value = take_value();
      // r* alone: its star follows the repeat count.
      if (value.null && rules_.left_out == LeftOutItems::refuse) {
        return refused(pos_ - 1);
      }
      if (rules_.decimal_comma == DecimalComma::refuse && !value.null &&
          !value.quoted && is_number(items_[next]) && comma_before_digit()) {
        return refused(pos_);
      }
      after_value = true;
      for (long long k = 0; k < value.repeat && next < items_.size(); ++k) {
        if (value.null) {
          ++next;
          continue;
        }
        if (!assign(items_[next], value, result)) return result;
        ++next;
      }
    }
    return result;
  }

 private:
  // Reads the value at pos_, with its repeat count if it has one.
  Value take_value() {
    Value value;
    std::size_t p = pos_;
    while (p < record_.size() && is_digit(record_[p])) ++p;
    if (p > pos_ && p < record_.size() && record_[p] == '*') {
      long long repeat = 0;
      for (std::size_t k = pos_; k < p; ++k) {
        if (repeat < 1'000'000'000) repeat = repeat * 10 + (record_[k] - '0');
      }
      if (repeat > 0) {
        value.repeat = repeat;
        pos_ = p + 1;
        if (pos_ >= record_.size() || is_space(record_[pos_]) ||
            record_[pos_] == ',' || record_[pos_] == '/') {
          value.null = true;
          return value;
        }
      }
    }
    value.start = pos_;
    const char c = record_[pos_];
    if (c == '\'' || c == '"') {
      // A doubled quote character inside stands for one.
      value.quoted = true;
      quoted_.clear();
      ++pos_;
      while (pos_ < record_.size()) {
        const char d = record_[pos_++];
        if (d == c) {
          if (pos_ < record_.size() && record_[pos_] == c) {
            quoted_ += c;
            ++pos_;
            continue;
          }
          break;
        }
        quoted_ += d;
      }
      value.text = quoted_;
      return value;
    }
    const std::size_t start = pos_;
    while (pos_ < record_.size() && !is_space(record_[pos_]) &&
           record_[pos_] != ',' && record_[pos_] != '/') {
      ++pos_;
    }
    value.text = std::string_view(record_).substr(start, pos_ - start);
    return value;
  }

  // Right after an unquoted value: a comma with a digit directly after it.
  bool comma_before_digit() const {
    return pos_ + 1 < record_.size() && record_[pos_] == ',' &&
           is_digit(record_[pos_ + 1]);
  }

  static bool is_number(const InItem& item) {
    return !std::holds_alternative<std::string*>(item);
  }

  // The comma, slash or star at `at` that would leave an item without a
  // value of its own.
  ReadResult refused(std::size_t at) const {
    return failed_read({kInvalidCharacter, 0}, record_, at, {});
  }

  bool assign(const InItem& item, const Value& value, ReadResult& result) {
    if (std::string* const* t = std::get_if<std::string*>(&item)) {
      std::string& text = **t;
      const std::size_t length = text.size();
      text.assign(value.text.substr(0, length));
      text.resize(length, ' ');
      return true;
    }
    if (value.quoted) {
      result.status = kQuotedForNumber;
      return false;
    }
    // A sign or a point alone is no number here.
    FieldRead outcome;
    if (std::int32_t* const* i = std::get_if<std::int32_t*>(&item)) {
      std::int32_t v = 0;
      outcome = read_integer(value.text, v, NoDigit::invalid);
      if (outcome.status == kReadOk) **i = v;
    } else {
      // As by Fw.0: no implied decimals.
      const bool single = std::holds_alternative<float*>(item);
      double v = 0;
      outcome = read_real(value.text, 0, single, v, NoDigit::invalid);
      if (outcome.status == kReadOk) {
        if (single) {
          **std::get_if<float*>(&item) = static_cast<float>(v);
        } else {
          **std::get_if<double*>(&item) = v;
        }
      }
    }
    if (outcome.status != kReadOk) {
      result = failed_read(outcome, record_, value.start, value.text);
      return false;
    }
    return true;
  }

  RecordSource& source_;
  std::span<const InItem> items_;
  FreeFormRules rules_;
  std::string record_;
  std::size_t pos_ = 0;
  std::string quoted_;  // the text of the last quoted value
};

}  // namespace

ReadResult free_form_read(RecordSource& source, std::span<const InItem> items,
                          FreeFormRules rules) {
  return FreeFormReader(source, items, rules).run();
}

std::string free_form_value_text(std::string_view record) {
  const std::size_t begin = record.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  std::string_view value = record.substr(begin);
  value = value.substr(0, value.find_first_of(" \t,/"));
  if (const std::size_t star = value.find('*');
      star != std::string_view::npos) {
    value.remove_prefix(star + 1);
  }
  return std::string(value);
}

}  // namespace qc
