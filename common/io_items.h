// The program values that one write operation sends out, and the variables
// that one read operation fills.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qc {

// An item written: a double, a single-precision real, a 32-bit integer or a
// text (its bytes; its length is L).
using OutItem = std::variant<double, float, std::int32_t, std::string_view>;

// An item read. A text item is a std::string whose size() is its fixed
// length L; reading keeps that size.
using InItem = std::variant<double*, float*, std::int32_t*, std::string*>;

}  // namespace qc
