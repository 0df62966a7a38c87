// The parsed form of a layout: a tree of field codes and groups, each with
// its repeat count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

struct FieldCode {
  enum class Kind {
    real,     // Fw.d
    integer,  // Iw
    text,     // Aw, or A (width 0: the text's own length)
    skip,     // nX
    tab,      // Tn
    slash,    // /
    literal,  // "..." or '...'
  };
  Kind kind = Kind::slash;
  int width = 0;     // w of Fw.d, Iw, Aw; 0 for a bare A
  int decimals = 0;  // d of Fw.d
  int count = 0;     // n of nX and Tn
  std::string literal;

  // A data code takes an item; the others act at once.
  bool takes_item() const {
    return kind == Kind::real || kind == Kind::integer || kind == Kind::text;
  }
};

struct LayoutNode {
  int repeat = 1;
  bool is_group = false;
  FieldCode code;                  // when !is_group
  std::vector<LayoutNode> group;   // when is_group
};

class LayoutProgram {
 public:
  std::vector<LayoutNode> nodes;  // inside the outer parentheses
  // Where the layout goes on when its closing parenthesis is reached with
  // items left: the last group opened directly inside the outer
  // parentheses, or the start.
  std::size_t reversion_index = 0;
  // The most groups open at once while the layout is walked, the outer
  // parentheses included.
  std::size_t depth = 1;
};

// Throws std::invalid_argument naming the offending position.
LayoutProgram parse_layout(std::string_view text);

}  // namespace qc
