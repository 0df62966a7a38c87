/*
 * Maps a record's column-1 control character to the bytes that replace it, and widens line ends to
 * CR LF for console or report output.
 */
#include "common/carriage_control.h"

namespace qc {

std::string_view control_sequence(char column1, bool pending, bool console) {
  switch (column1) {
    case '0':
      return pending ? "\n\n" : "\n";
    case '1':
      return pending ? "\n\f" : "\f";
    case '+':
      return pending || console ? "\r" : "";
    default:
      if (pending) return "\n";
      return console ? "\r" : "";
  }
}

std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    // CR goes in just before each LF, so "a\nb" becomes "a\r\nb".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace qc
