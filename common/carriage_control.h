// Column 1 of a record as a control character, and the bytes that stand for
// it: shared by the screen and by the series report, which is written as a
// screen redirected to a file would show it.
#pragma once

#include <string>
#include <string_view>

namespace qc {

// The bytes that replace column 1 of a record, LF as LF: blank a normal
// line, "0" an empty line first, "1" a form feed first, "+" over the line
// before. `pending`: the line before is still open (its line end held
// back); `console`: the destination is a console, not a file or pipe.
std::string_view control_sequence(char column1, bool pending, bool console);

// Every LF as CR LF, as it goes out to a console stream or a report.
std::string with_crlf(std::string_view text);

}  // namespace qc
