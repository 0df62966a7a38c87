// Layouts from any text: either parsed or refused with std::invalid_argument.
// A parsed layout then composes records from a few items, and reads those
// records back.
//
// Input: the first byte gives the number of items (its value modulo 16, so
// an ASCII digit gives itself); then the layout text, up to a NUL byte if
// there is one; the bytes after it give the items' values.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "common/compose.h"
#include "common/encoding.h"
#include "common/field_edit.h"
#include "common/format_walker.h"
#include "common/layout.h"
#include "common/layout_program.h"
#include "common/read_fields.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/test_lines.h"

namespace {

using Kind = qc::FieldCode::Kind;

// A bound on the columns and steps one pass over `nodes` costs, so that a
// layout like (999999(999999X), F8.4) is parsed but not walked: layouts are
// the programs' own constants, and only small ones are ever walked.
double cost(const std::vector<qc::LayoutNode>& nodes) {
  double total = 0;
  for (const qc::LayoutNode& node : nodes) {
    double one = 1;
    if (node.is_group) {
      one += cost(node.group);
    } else {
      const qc::FieldCode& code = node.code;
      one += code.width + code.decimals + code.count +
             static_cast<double>(code.literal.size());
    }
    total += node.repeat * one;
  }
  return total;
}

bool has_literal(const std::vector<qc::LayoutNode>& nodes) {
  return std::any_of(nodes.begin(), nodes.end(), [](const qc::LayoutNode& n) {
    return n.is_group ? has_literal(n.group)
                      : n.code.kind == Kind::literal;
  });
}

// Values an item may take when the input gives none of its own.
constexpr double kValues[] = {
    0.8,     -0.00006, 0.99996, 1000.0, -99.99996, 0.125, -0.125,
    1e300,   5e-324,   -0.0,    12.34567,
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::infinity()};

struct Items {
  std::vector<const qc::FieldCode*> codes;  // the data code of each item
  std::vector<double> reals;
  std::vector<float> singles;
  std::vector<std::int32_t> integers;
  std::vector<std::string> texts;
  std::vector<qc::OutItem> out;
};

// The data codes a walk with `count` items meets, in order. Throws
// std::logic_error, as the walk does, when items are left over that the
// layout cannot take; `codes` then holds those met before.
void walk(const qc::Layout& layout, std::size_t count,
          std::vector<const qc::FieldCode*>& codes) {
  qc::FormatWalker walker(layout.program(), count);
  for (;;) {
    const qc::FormatWalker::Step step = walker.next();
    if (step.kind == qc::FormatWalker::Step::Kind::done) break;
    if (step.kind == qc::FormatWalker::Step::Kind::code &&
        step.code->takes_item()) {
      codes.push_back(step.code);
    }
  }
  FUZZ_CHECK(codes.size() == count);
}

// Items that match `codes`; reals after them for any further ones.
Items make_items(std::vector<const qc::FieldCode*> codes, std::size_t count,
                 FuzzedDataProvider& values) {
  Items items;
  items.codes = std::move(codes);
  const std::size_t n = count;
  items.reals.resize(n);
  items.singles.resize(n);
  items.integers.resize(n);
  items.texts.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = i % std::size(kValues);
    const Kind kind =
        i < items.codes.size() ? items.codes[i]->kind : Kind::real;
    switch (kind) {
      case Kind::real:
        items.reals[i] = values.remaining_bytes() >= sizeof(double)
                             ? values.ConsumeFloatingPoint<double>()
                             : kValues[k];
        if (i % 2 == 1) {
          items.singles[i] = static_cast<float>(items.reals[i]);
          items.out.emplace_back(items.singles[i]);
        } else {
          items.out.emplace_back(items.reals[i]);
        }
        break;
      case Kind::integer:
        items.integers[i] = values.remaining_bytes() > 0
                                ? values.ConsumeIntegral<std::int32_t>()
                                : static_cast<std::int32_t>(k * 37) - 200;
        items.out.emplace_back(items.integers[i]);
        break;
      default:
        items.texts[i] = values.remaining_bytes() > 0
                             ? values.ConsumeRandomLengthString(40)
                             : std::string(k, static_cast<char>('a' + k));
        items.out.emplace_back(std::string_view(items.texts[i]));
        break;
    }
  }
  return items;
}

// A written field read back and written again gives the same field, when
// it holds no more digits than the value's precision keeps on a round trip.
void check_field_round_trip(const qc::FieldCode& code,
                            const qc::OutItem& item) {
  if (code.kind == Kind::integer) {
    const std::int32_t value = std::get<std::int32_t>(item);
    const std::string field = qc::edit_integer(value, code.width);
    FUZZ_CHECK(field.size() == static_cast<std::size_t>(code.width));
    if (field.find('*') != std::string::npos) return;
    std::int32_t back = 0;
    FUZZ_CHECK(qc::read_integer(field, back).status == qc::kReadOk);
    FUZZ_CHECK(back == value);
    return;
  }
  if (code.kind == Kind::text) {
    const std::string_view text = std::get<std::string_view>(item);
    const std::string field = qc::edit_text(text, code.width);
    FUZZ_CHECK(field.size() ==
               (code.width == 0 ? text.size()
                                : static_cast<std::size_t>(code.width)));
    return;
  }
  const bool single = std::holds_alternative<float>(item);
  const double value =
      single ? double{std::get<float>(item)} : std::get<double>(item);
  const int digits_out = single ? qc::kFloatDigitsOut : qc::kDoubleDigitsOut;
  const std::string field =
      qc::edit_real(value, code.width, code.decimals, digits_out);
  FUZZ_CHECK(field.size() == static_cast<std::size_t>(code.width));
  if (field.find('*') != std::string::npos) return;
  FUZZ_CHECK(field.back() != ' ' || !std::isfinite(value));
  const std::size_t significant =
      std::count_if(field.begin(), field.end(),
                    [](char c) { return c >= '0' && c <= '9'; });
  if (significant > (single ? 6u : 15u)) return;
  double back = 0;
  FUZZ_CHECK(qc::read_real(field, code.decimals, single, back).status ==
             qc::kReadOk);
  FUZZ_CHECK(qc::edit_real(back, code.width, code.decimals, digits_out) ==
             field);
}

void compose_and_read(const qc::Layout& layout, std::size_t count,
                      FuzzedDataProvider& values) {
  std::vector<const qc::FieldCode*> codes;
  bool left_over = false;
  try {
    walk(layout, count, codes);
  } catch (const std::logic_error&) {
    left_over = true;
  }
  Items items = make_items(std::move(codes), count, values);
  if (left_over) {
    // Composing meets the same items left over, and says so.
    bool refused = false;
    try {
      qc::compose(layout, items.out);
    } catch (const std::invalid_argument&) {
      FUZZ_CHECK(false && "an item refused that matches its field code");
    } catch (const std::logic_error&) {
      refused = true;
    }
    FUZZ_CHECK(refused);
    return;
  }

  const std::vector<std::string> records = qc::compose(layout, items.out);
  FUZZ_CHECK(!records.empty());
  FUZZ_CHECK(qc::compose(qc::Layout(layout), items.out) == records);
  FUZZ_CHECK(qc::compose_text(layout, items.out, 7).size() == 7);
  for (std::size_t i = 0; i < count; ++i) {
    check_field_round_trip(*items.codes[i], items.out[i]);
  }

  // Reading the records back with the same layout: a literal cannot be
  // read; anything else reads without harm and keeps the texts' lengths.
  std::vector<qc::InItem> in;
  for (std::size_t i = 0; i < count; ++i) {
    switch (items.codes[i]->kind) {
      case Kind::real:
        if (std::holds_alternative<float>(items.out[i])) {
          in.emplace_back(&items.singles[i]);
        } else {
          in.emplace_back(&items.reals[i]);
        }
        break;
      case Kind::integer:
        in.emplace_back(&items.integers[i]);
        break;
      default:
        in.emplace_back(&items.texts[i]);
        break;
    }
  }
  std::vector<std::size_t> lengths;
  for (const std::string& text : items.texts) lengths.push_back(text.size());
  // Also from the records but the last, as a file cut short gives them.
  for (const std::size_t kept : {records.size(), records.size() - 1}) {
    qc::TestLines source(
        std::vector<std::string>(records.begin(), records.begin() + kept));
    try {
      const qc::ReadResult result = qc::read_fields(source, layout, in);
      FUZZ_CHECK(result.status == qc::kReadOk ||
                 result.status == qc::kEndOfFile ||
                 result.status == qc::kInvalidCharacter ||
                 result.status == qc::kIntegerOutOfRange ||
                 result.status == qc::kRealOutOfRange);
      if (kept == 0) FUZZ_CHECK(result.status == qc::kEndOfFile);
    } catch (const std::invalid_argument&) {
      FUZZ_CHECK(has_literal(layout.program().nodes));
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    FUZZ_CHECK(items.texts[i].size() == lengths[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0] % 16;
  std::string_view text = qc::fuzz::as_text(data + 1, size - 1);
  const std::size_t nul = text.find('\0');
  const std::size_t value_bytes =
      nul == std::string_view::npos ? 0 : text.size() - nul - 1;
  FuzzedDataProvider values(data + size - value_bytes, value_bytes);
  text = text.substr(0, nul);

  // Layout texts go through a code page first: ASCII passes unchanged, and
  // anything else is either converted or refused.
  for (auto* encode : {&qc::cp1252, &qc::cp850}) {
    try {
      const std::string bytes = encode(text);
      FUZZ_CHECK(bytes.size() <= text.size());
      if (std::all_of(text.begin(), text.end(),
                      [](char c) { return (c & 0x80) == 0; })) {
        FUZZ_CHECK(bytes == text);
      }
    } catch (const std::invalid_argument&) {
      FUZZ_CHECK(std::any_of(text.begin(), text.end(),
                             [](char c) { return (c & 0x80) != 0; }));
    }
  }

  std::optional<qc::Layout> layout;
  try {
    layout.emplace(text);
  } catch (const std::invalid_argument& e) {
    FUZZ_CHECK(std::string_view(e.what()).starts_with(
        "malformed layout at position "));
    return 0;
  }
  FUZZ_CHECK(layout->text() == text);
  if (cost(layout->program().nodes) * static_cast<double>(count + 2) > 2e5) {
    return 0;
  }
  compose_and_read(*layout, count, values);
  return 0;
}
