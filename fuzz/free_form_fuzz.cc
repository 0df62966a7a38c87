// Free-form reading of numbers and one-letter answers from lines of any
// bytes, read after read until the input ends, as the keyboard dialogues and
// the series file are read.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/free_form.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/test_lines.h"

namespace {

using qc::fuzz::same_bits;

enum class Kind { real, single, integer, answer, text };

const double kUnreadDouble = std::bit_cast<double>(0x7ff8'dead'beef'0001ULL);
const float kUnreadFloat = std::bit_cast<float>(0x7fc0'0123U);
constexpr std::int32_t kUnreadInteger = -123456789;

bool separator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '/';
}

// The first record a read would take its first value from: the first from
// `next` with anything but blanks and tabs in it.
const std::string* first_value_record(const std::vector<std::string>& records,
                                      std::size_t next) {
  for (std::size_t r = next; r < records.size(); ++r) {
    if (records[r].find_first_not_of(" \t") != std::string::npos) {
      return &records[r];
    }
  }
  return nullptr;
}

// An optional sign, digits and at most one point, no more characters than
// the significant digits a double takes.
bool plain_number(const std::string& value) {
  std::size_t i = value[0] == '+' || value[0] == '-' ? 1 : 0;
  bool digit = false;
  bool point = false;
  for (; i < value.size(); ++i) {
    if (value[i] >= '0' && value[i] <= '9') {
      digit = true;
    } else if (value[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit && value.size() <= 17;
}

}  // namespace

// The first byte picks the items of each read (up to four, two bits each, a
// fifth kind for a longer text); the rest is the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::vector<Kind> kinds;
  const unsigned pick = data[0];
  const std::size_t count = pick % 4 + 1;
  for (std::size_t i = 0; i < count; ++i) {
    kinds.push_back(static_cast<Kind>((pick >> (2 + 2 * i)) % 4));
  }
  if (pick == 0xFF) kinds = {Kind::text, Kind::real};

  const std::vector<std::string> records =
      qc::fuzz::split_records(qc::fuzz::as_text(data + 1, size - 1));
  qc::TestLines source(records);

  const std::size_t n = kinds.size();
  std::vector<double> reals(n);
  std::vector<float> singles(n);
  std::vector<std::int32_t> integers(n);
  std::vector<std::string> texts(n);
  std::vector<qc::InItem> items;
  for (std::size_t i = 0; i < n; ++i) {
    switch (kinds[i]) {
      case Kind::real: items.emplace_back(&reals[i]); break;
      case Kind::single: items.emplace_back(&singles[i]); break;
      case Kind::integer: items.emplace_back(&integers[i]); break;
      case Kind::answer:
      case Kind::text: items.emplace_back(&texts[i]); break;
    }
  }

  for (;;) {
    const std::size_t before = source.taken();
    const std::string* first = first_value_record(records, before);
    for (std::size_t i = 0; i < n; ++i) {
      reals[i] = kUnreadDouble;
      singles[i] = kUnreadFloat;
      integers[i] = kUnreadInteger;
      texts[i].assign(kinds[i] == Kind::text ? 12 : 1, '\x01');
    }
    const qc::ReadResult result = qc::free_form_read(source, items);

    for (std::size_t i = 0; i < n; ++i) {
      FUZZ_CHECK(texts[i].size() == (kinds[i] == Kind::text ? 12u : 1u));
    }
    // Every read but the one that meets the end takes a record at least.
    FUZZ_CHECK(source.taken() > before || result.status == qc::kEndOfFile);
    FUZZ_CHECK(source.taken() <= records.size());

    switch (result.status) {
      case qc::kReadOk:
      case qc::kEndOfFile:
      case qc::kQuotedForNumber:
        break;
      case qc::kInvalidCharacter: {
        // The character named stands at its place in the record quoted, and
        // is part of a value, not a separator.
        const auto position = static_cast<std::size_t>(result.position);
        FUZZ_CHECK(result.position >= 0 && position < result.record.size());
        FUZZ_CHECK(result.insert == std::string(1, result.record[position]));
        FUZZ_CHECK(!separator(result.record[position]));
        FUZZ_CHECK(result.record == records[source.taken() - 1]);
        break;
      }
      case qc::kIntegerOutOfRange:
      case qc::kRealOutOfRange:
        FUZZ_CHECK(!result.insert.empty());
        break;
      default:
        FUZZ_CHECK(false && "a status free-form reading never gives");
    }
    if (result.status == qc::kEndOfFile) {
      FUZZ_CHECK(source.taken() == records.size());
      break;
    }

    // The first value of the read, when it stands alone at the start of its
    // record and is plainly a word or a plain number, is what the first item
    // receives.
    if (first == nullptr) continue;
    const std::string value = qc::free_form_value_text(*first);
    FUZZ_CHECK(first->find(value) != std::string::npos);
    FUZZ_CHECK(std::none_of(value.begin(), value.end(), separator));
    const std::size_t begin = first->find_first_not_of(" \t");
    const std::size_t end = first->find_first_of(" \t,/", begin);
    if (value.empty() || first->substr(begin, end - begin) != value) {
      continue;  // a repeat count, a null value or a slash first
    }
    const char c = value[0];
    const bool word = c != '\'' && c != '"' && !(c >= '0' && c <= '9') &&
                      c != '+' && c != '-' && c != '.';
    if (kinds[0] == Kind::answer && word) {
      FUZZ_CHECK(texts[0] == value.substr(0, 1));
    }
    if (kinds[0] == Kind::text && word) {
      std::string expected = value.substr(0, 12);
      expected.resize(12, ' ');
      FUZZ_CHECK(texts[0] == expected);
    }
    if (kinds[0] == Kind::real && plain_number(value)) {
      FUZZ_CHECK(same_bits(reals[0], std::strtod(value.c_str(), nullptr)));
    }
  }
  return 0;
}
