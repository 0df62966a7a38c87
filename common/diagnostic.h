// The texts of the diagnostics that end a run on an input or output failure:
// the first line naming the condition and the unit, the record lines that
// point at an invalid character, and the line locating the failing
// operation in the program text.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "common/status.h"

namespace qc {

// The lines of one diagnostic and the exit status it ends the run with.
struct Diagnostic {
  std::vector<std::string> lines;
  int level = kSevereLevel;
};

// Prints a message stored in capitals: every letter A-Z becomes small except
// in the words READ, I/O and LIST-DIRECTED, then the first character of the
// line is made a capital. Inserts go through the same rule as the message.
std::string sentence_case(std::string_view capitals);

// The procedure's bare name from a compiler's function signature, e.g.
// "void morsk::run(qc::Runtime&)" gives "run".
std::string procedure_name(std::string_view function_name);

// " Error occurs at or near line L of P".
std::string location_line(const std::source_location& location);

// The diagnostic of a failed read (status -1, 171, 173, 176 or 182) on unit.
Diagnostic read_diagnostic(int unit, const ReadResult& result,
                           const std::source_location& location);

// "An I/O error was detected (system call=S, errno=E, unit=N).", level 12.
Diagnostic io_diagnostic(int unit, std::string_view system_call, int error,
                         const std::source_location& location);

// The diagnostic of a failed operation on the file of `unit`: the I/O
// line, and when the failed change could not be undone, a line that says
// its record may stand in the file all the same.
Diagnostic file_diagnostic(int unit, const FileError& error,
                           const std::source_location& location);

// A file to be created new whose name is taken, level 12.
Diagnostic name_taken_diagnostic(int unit, std::string_view name,
                                 const std::source_location& location);

// A reading of `file` (on `unit`) that stopped short of its data at line
// `line` (from 1), whose text was `text`: at a record that could not be
// read (`unreadable`, the failed read), or else at a 0x1A with records
// behind it. Names the file, the line and its text, so that the lab can
// mend it; for an invalid character or the mark, the "?" line points at its
// column.
Diagnostic hidden_records_diagnostic(std::string_view file, int unit, int line,
                                     std::string_view text,
                                     const std::optional<ReadResult>& unreadable,
                                     const std::source_location& location);

// A lab folder that another run holds (EWOULDBLOCK from flock), or that
// could not be locked at all.
Diagnostic folder_lock_diagnostic(std::string_view system_call, int error,
                                  const std::source_location& location);

// The same for a console stream: the parenthesis names the failing stream
// operation and carries no error number.
Diagnostic console_io_diagnostic(int unit, std::string_view operation,
                                 const std::source_location& location);

}  // namespace qc
