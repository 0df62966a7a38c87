#include "common/layout_program.h"

#include <algorithm>
#include <stdexcept>

namespace qc {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  LayoutProgram parse() {
    LayoutProgram program;
    skip_blanks();
    if (!accept('(')) fail("a layout begins with '('");
    program.nodes = parse_list();
    if (!accept(')')) fail("')' expected");
    skip_blanks();
    if (pos_ != text_.size()) fail("text after the closing ')'");
    // Only top-level nodes are scanned, so reversion_index ends on the last top-level group, e.g.
    // 1 for "(F8.4, 2(I3))". With no group it keeps its default.
    for (std::size_t i = 0; i < program.nodes.size(); ++i) {
      if (program.nodes[i].is_group) program.reversion_index = i;
    }
    // The outer parentheses count as one level: "(2(3(I2)))" reaches deepest_group_ 2, so the
    // depth is 3.
    program.depth = 1 + deepest_group_;
    return program;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument("malformed layout at position " +
                                std::to_string(pos_ + 1) + ": " + what +
                                " in " + std::string(text_));
  }

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  static char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  void skip_blanks() {
    while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool accept(char c) {
    skip_blanks();
    if (peek() != c) return false;
    ++pos_;
    return true;
  }

  // A positive number; a layout has no use for zero counts or widths.
  int number(const char* what) {
    if (!is_digit(peek())) fail(std::string(what) + " expected");
    long long n = 0;
    while (is_digit(peek())) {
      n = n * 10 + (text_[pos_++] - '0');
      // The limit is checked after each digit, so n never overflows and the cast to int stays in
      // range.
      if (n > 1'000'000) fail(std::string(what) + " too large");
    }
    return static_cast<int>(n);
  }
  int positive(const char* what) {
    const std::size_t at = pos_;
    const int n = number(what);
    // Moving back makes the error point at the number's first digit, e.g. at the 0 of "F0.4", not
    // past it.
    if (n == 0) {
      pos_ = at;
      fail(std::string(what) + " must be at least 1");
    }
    return n;
  }

  std::vector<LayoutNode> parse_list() {
    std::vector<LayoutNode> nodes;
    skip_blanks();
    if (peek() == ')') fail("empty parentheses");
    for (;;) {
      nodes.push_back(parse_item());
      // Noted before skipping blanks, because a slash needs no comma after it.
      const bool was_slash =
          !nodes.back().is_group && nodes.back().code.kind == FieldCode::Kind::slash;
      skip_blanks();
      if (peek() == ')') return nodes;
      if (accept(',')) {
        skip_blanks();
        // Rejects a trailing comma, as in "(F8.4,)", and a doubled one.
        if (peek() == ')' || peek() == ',') fail("field code expected");
        continue;
      }
      // A slash separates codes by itself: "(/, 6X)" and "(25(/))" alike.
      if (was_slash || peek() == '/') continue;
      if (at_end()) fail("')' expected");
      fail("',' expected");
    }
  }

  LayoutNode parse_item() {
    skip_blanks();
    LayoutNode node;
    const char c = peek();
    if (c == '/') {
      ++pos_;
      node.code.kind = FieldCode::Kind::slash;
      return node;
    }
    if (c == '"' || c == '\'') {
      node.code.kind = FieldCode::Kind::literal;
      node.code.literal = parse_literal();
      return node;
    }
    // Checked before the repeat count, since T takes its number after the letter.
    if (upper(c) == 'T') {
      ++pos_;
      node.code.kind = FieldCode::Kind::tab;
      node.code.count = positive("column");
      return node;
    }
    int repeat = 1;
    bool has_repeat = false;
    if (is_digit(c)) {
      repeat = positive("count");
      has_repeat = true;
    }
    const char code = upper(peek());
    if (code == 'X') {
      // "5X" skips 5 columns, while a bare "X" fails. The count becomes the skip width, not a
      // repeat.
      if (!has_repeat) fail("X needs its count before it");
      ++pos_;
      node.code.kind = FieldCode::Kind::skip;
      node.code.count = repeat;
      return node;
    }
    node.repeat = repeat;
    if (code == '(') {
      ++pos_;
      node.is_group = true;
      // Incremented before the nested list is parsed, so deepest_group_ records the highest
      // nesting reached.
      deepest_group_ = std::max(deepest_group_, ++open_groups_);
      node.group = parse_list();
      if (!accept(')')) fail("')' expected");
      --open_groups_;
      return node;
    }
    if (code == 'F') {
      ++pos_;
      node.code.kind = FieldCode::Kind::real;
      node.code.width = positive("width");
      if (peek() != '.') fail("'.' expected in Fw.d");
      ++pos_;
      // Decimals may be 0, as in F8.0, so this uses number rather than positive.
      node.code.decimals = number("decimals");
      return node;
    }
    if (code == 'I') {
      ++pos_;
      node.code.kind = FieldCode::Kind::integer;
      node.code.width = positive("width");
      return node;
    }
    if (code == 'A') {
      ++pos_;
      node.code.kind = FieldCode::Kind::text;
      // The width is optional for A. Without digits it keeps its default.
      if (is_digit(peek())) node.code.width = positive("width");
      return node;
    }
    fail(has_repeat ? "a repeat count stands only before F, I, A or a group"
                    : "field code expected");
  }

  // A doubled quote character inside the literal stands for one.
  std::string parse_literal() {
    // Either quote character may open the literal; the other one is an ordinary character inside
    // it. For example, 'It''s' yields It's.
    const char quote = text_[pos_++];
    std::string out;
    for (;;) {
      if (at_end()) fail("literal not closed");
      const char c = text_[pos_++];
      if (c == quote) {
        if (peek() == quote) {
          out += quote;
          ++pos_;
          continue;
        }
        return out;
      }
      out += c;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t open_groups_ = 0;  // inside the outer parentheses
  std::size_t deepest_group_ = 0;
};

}  // namespace

LayoutProgram parse_layout(std::string_view text) {
  return Parser(text).parse();
}

}  // namespace qc
