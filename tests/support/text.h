// Screens, error streams and files taken apart into their CR LF lines, and
// searched.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qc::test {

// The lines of `text`, each without its CR LF; a last line without one is
// kept as it is.
inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return lines;
}

// The first line of a screen or error text, without its line end.
inline std::string first_line(std::string_view text) {
  return std::string(text.substr(0, text.find("\r\n")));
}

// How often `part` stands in `text`, overlapping ones included.
inline std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace qc::test
