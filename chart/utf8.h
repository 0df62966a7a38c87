// Window texts are kept as Windows-1252 bytes, as the system defines them;
// the window toolkit draws UTF-8, so they are converted at its edge.
#pragma once

#include <string>
#include <string_view>

namespace chart {

// Windows-1252 bytes -> UTF-8. The five byte values that code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD.
std::string utf8_from_cp1252(std::string_view bytes);

}  // namespace chart
