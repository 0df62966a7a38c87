// Texts are written readable (UTF-8) in the source. The console speaks code
// page 850; files, the series report and the chart window use Windows-1252.
// These functions are the one place where a text changes its encoding.
#pragma once

#include <string>
#include <string_view>

namespace qc {

// UTF-8 source text -> code page 850 bytes. Throws std::invalid_argument for
// malformed UTF-8 or a character the code page lacks (a programming error).
std::string cp850(std::string_view utf8);

// UTF-8 source text -> Windows-1252 bytes. Same failure rule.
std::string cp1252(std::string_view utf8);

// Windows-1252 bytes -> UTF-8, for a window toolkit that draws UTF-8. The
// five byte values that code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become U+FFFD.
std::string utf8_from_cp1252(std::string_view bytes);

}  // namespace qc
