// Reading records of any bytes with the fixed-column layouts the programs
// read with: the lab files' records, the target record, and the one-letter
// menu answers.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/encoding.h"
#include "common/lab_layouts.h"
#include "common/layout.h"
#include "common/read_fields.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/test_lines.h"

namespace {

using qc::fuzz::same_bits;

enum class Kind { real, single, text };

// One data field of a layout that reads a single record: its item and the
// columns it reads (counted from 0).
struct Field {
  Kind kind;
  std::size_t start;
  std::size_t width;
  int decimals = 0;
  std::size_t text_length = 0;  // of a text item
};

struct Case {
  qc::Layout layout;
  std::vector<Field> fields;
};

// Values no field can give: quiet NaNs with a payload that reading never
// produces, and texts of a byte that marks them as untouched.
const double kUnreadDouble = std::bit_cast<double>(0x7ff8'dead'beef'0001ULL);
const float kUnreadFloat = std::bit_cast<float>(0x7fc0'0123U);
constexpr char kUnreadByte = '\x01';

const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      // "Ref_mat.txt", "Refusés.txt" and the batches of "Arch.txt".
      {qc::Layout{qc::cp1252(qc::lab_layout::kHistoryRecord)},
       {{Kind::real, 0, 8, 4},
        {Kind::text, 13, 8, 0, 8},
        {Kind::real, 26, 8, 4},
        {Kind::real, 34, 8, 4}}},
      {qc::Layout{qc::cp1252(qc::lab_layout::kHistoryField)}, {{Kind::real, 0, 8, 4}}},
      {qc::Layout{qc::cp1252(qc::lab_layout::kHistoryChart)},
       {{Kind::real, 0, 8, 4}, {Kind::real, 26, 8, 4}}},
      // "Cibles.txt", into doubles and into single-precision reals.
      {qc::Layout{qc::cp1252(qc::lab_layout::kCiblesRead)},
       {{Kind::real, 0, 10, 5}, {Kind::real, 10, 10, 5}}},
      {qc::Layout{qc::cp1252(qc::lab_layout::kCiblesRead)},
       {{Kind::single, 0, 10, 5}, {Kind::single, 10, 10, 5}}},
      // A menu answer; and A1 into a longer text, padded with blanks.
      {qc::Layout{qc::cp1252("(A1)")}, {{Kind::text, 0, 1, 0, 1}}},
      {qc::Layout{qc::cp1252("(A1)")}, {{Kind::text, 0, 1, 0, 3}}},
      // A whole line into a text of its own length.
      {qc::Layout{qc::cp1252("(A)")}, {{Kind::text, 0, 80, 0, 80}}},
  };
  return kCases;
}

// The columns [start, start + width) of `record`, blank beyond its end.
std::string columns(const std::string& record, std::size_t start,
                    std::size_t width) {
  std::string field = start < record.size() ? record.substr(start, width) : "";
  field.resize(width, ' ');
  return field;
}

// What a field of plain digits (an optional sign, digits, at most one point,
// blanks anywhere) must read as; false for any other field.
bool plain_number(const std::string& field, const Field& f, double& value) {
  std::string text;
  bool point = false;
  bool digit = false;
  for (const char c : field) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && text.empty()) {
      text += c;
    } else if (c == '.' && !point) {
      point = true;
      text += c;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      text += c;
    } else {
      return false;
    }
  }
  if (!digit) return false;
  // Without a point, the last d digits are the decimals.
  if (!point) text += "e-" + std::to_string(f.decimals);
  value = f.kind == Kind::single ? std::strtof(text.c_str(), nullptr)
                                 : std::strtod(text.c_str(), nullptr);
  return true;
}

void read_all(const Case& c, const std::vector<std::string>& records) {
  qc::TestLines source(records);
  const std::size_t n = c.fields.size();
  std::vector<double> reals(n, kUnreadDouble);
  std::vector<float> singles(n, kUnreadFloat);
  std::vector<std::string> texts(n);
  std::vector<qc::InItem> items;
  for (std::size_t i = 0; i < n; ++i) {
    switch (c.fields[i].kind) {
      case Kind::real: items.emplace_back(&reals[i]); break;
      case Kind::single: items.emplace_back(&singles[i]); break;
      case Kind::text: items.emplace_back(&texts[i]); break;
    }
  }
  auto unread = [&](std::size_t i) {
    switch (c.fields[i].kind) {
      case Kind::real: return same_bits(reals[i], kUnreadDouble);
      case Kind::single: return same_bits(singles[i], kUnreadFloat);
      case Kind::text:
        return texts[i] == std::string(c.fields[i].text_length, kUnreadByte);
    }
    return false;
  };

  for (std::size_t r = 0; r <= records.size(); ++r) {
    for (std::size_t i = 0; i < n; ++i) {
      reals[i] = kUnreadDouble;
      singles[i] = kUnreadFloat;
      texts[i].assign(c.fields[i].text_length, kUnreadByte);
    }
    const qc::ReadResult result = qc::read_fields(source, c.layout, items);

    // Each read takes one record; at the end there is none to take.
    FUZZ_CHECK(source.taken() == std::min(r + 1, records.size()));
    if (r == records.size()) {
      FUZZ_CHECK(result.status == qc::kEndOfFile);
      for (std::size_t i = 0; i < n; ++i) FUZZ_CHECK(unread(i));
      return;
    }
    const std::string& record = records[r];
    for (std::size_t i = 0; i < n; ++i) {
      FUZZ_CHECK(texts[i].size() == c.fields[i].text_length);
    }

    // The item that failed, and those after it, keep their values; those
    // before it have their new ones.
    std::size_t failed = n;
    switch (result.status) {
      case qc::kReadOk:
        break;
      case qc::kInvalidCharacter: {
        const auto position = static_cast<std::size_t>(result.position);
        FUZZ_CHECK(result.position >= 0 && position < record.size());
        FUZZ_CHECK(result.record == record);
        FUZZ_CHECK(result.insert == std::string(1, record[position]));
        FUZZ_CHECK(record[position] != ' ');
        for (std::size_t i = 0; i < n; ++i) {
          const Field& f = c.fields[i];
          if (position >= f.start && position < f.start + f.width) failed = i;
        }
        FUZZ_CHECK(failed < n && c.fields[failed].kind != Kind::text);
        break;
      }
      case qc::kRealOutOfRange: {
        // The field as it stood: one of the real fields.
        for (std::size_t i = 0; i < n && failed == n; ++i) {
          const Field& f = c.fields[i];
          if (f.kind != Kind::text && unread(i) &&
              result.insert == (f.start < record.size()
                                    ? record.substr(f.start, f.width)
                                    : "")) {
            failed = i;
          }
        }
        FUZZ_CHECK(failed < n);
        break;
      }
      default:
        FUZZ_CHECK(false && "a status fixed-column reals and texts never give");
    }
    // (A text read may hold the bytes of an untouched one: its content is
    // checked below.)
    for (std::size_t i = 0; i < n; ++i) {
      if (i >= failed || c.fields[i].kind != Kind::text) {
        FUZZ_CHECK(unread(i) == (i >= failed));
      }
    }

    for (std::size_t i = 0; i < failed; ++i) {
      const Field& f = c.fields[i];
      const std::string field = columns(record, f.start, f.width);
      if (f.kind == Kind::text) {
        // The rightmost L of the w columns, or the w columns then blanks.
        std::string expected =
            f.width >= f.text_length ? field.substr(f.width - f.text_length)
                                     : field;
        expected.resize(f.text_length, ' ');
        FUZZ_CHECK(texts[i] == expected);
        continue;
      }
      const double value =
          f.kind == Kind::single ? double{singles[i]} : reals[i];
      double plain = 0;
      if (plain_number(field, f, plain)) FUZZ_CHECK(same_bits(value, plain));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::vector<std::string> records =
      qc::fuzz::split_records(qc::fuzz::as_text(data, size));
  for (const Case& c : cases()) read_all(c, records);
  return 0;
}
