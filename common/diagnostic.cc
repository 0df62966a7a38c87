/*
 * Builds the diagnostics that end a run on an input or output failure, each a `Diagnostic` holding
 * an exit level and its printed lines. The first line names the condition; messages kept in
 * capitals go through `sentence_case`, and a failed record is shown with a "?" marker under the
 * column at fault. Every builder ends its lines with `location_line`, which uses `procedure_name`
 * to turn the caller's `std::source_location` into a line number and a bare procedure name.
 * `file_diagnostic` and `hidden_records_diagnostic` build on `io_diagnostic` and
 * `read_diagnostic`.
 */
#include "common/diagnostic.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace qc {
namespace {

// The first line of the diagnostic of a run that finds the lab folder
// taken by another run.
constexpr const char* kFolderInUseText =
    "Another run is using the lab folder (it may be waiting for its "
    "operator); nothing was done, try again when it has ended.";

// Words that `sentence_case` leaves in capitals. They are matched case-sensitively against the
// stored capitals, and only as whole words.
constexpr std::array<std::string_view, 3> kKeptWords = {"READ", "I/O",
                                                        "LIST-DIRECTED"};

// ASCII letters only. Digits, '-', '/' and bytes of 0x80 and above are not letters, so "READ-ONLY"
// still starts with the kept word READ.
bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The kept word that starts at `at` as a whole word, or an empty view.
std::string_view kept_word_at(std::string_view text, std::size_t at) {
  // A letter just before `at` means the match would sit inside a longer word, as "UNREAD" does.
  if (at > 0 && is_letter(text[at - 1])) return {};
  for (std::string_view word : kKeptWords) {
    if (text.substr(at, word.size()) != word) continue;
    std::size_t end = at + word.size();
    // A letter right after the match rejects it, so "I/OX" and "LIST-DIRECTEDLY" are lowered.
    // Reaching the end of the text counts as a word boundary.
    if (end < text.size() && is_letter(text[end])) continue;
    return word;
  }
  return {};
}

// The unit is appended before case conversion, so "UNIT" prints as "unit" and any insert is
// lowered too: "1E5000" on unit 11 gives "... (1e5000)is out of range (unit=11).".
std::string first_line(std::string_view capitals, int unit) {
  return sentence_case(std::string(capitals) + " (UNIT=" +
                       std::to_string(unit) + ").");
}

}  // namespace

std::string sentence_case(std::string_view capitals) {
  std::string line;
  line.reserve(capitals.size());
  for (std::size_t i = 0; i < capitals.size();) {
    // The kept-word test runs at every index but looks at the original capitals. A word boundary
    // is therefore judged on the stored text, not on the lowered output.
    std::string_view kept = kept_word_at(capitals, i);
    if (!kept.empty()) {
      line += kept;
      i += kept.size();
      continue;
    }
    char c = capitals[i++];
    // Only A-Z is lowered; every other byte, including bytes of 0x80 and above, is copied
    // unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    line += c;
  }
  // Only a small letter in first place is raised. A line that starts with a kept word or a
  // parenthesis stays as built, and empty input gives an empty line.
  if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') {
    line[0] = static_cast<char>(line[0] - 'a' + 'A');
  }
  return line;
}

std::string procedure_name(std::string_view signature) {
  // The parameter list is the first "(" outside template arguments; the name
  // stands before it, after the return type and the qualifiers.
  int depth = 0;
  std::size_t open = std::string_view::npos;
  for (std::size_t i = 0; i < signature.size(); ++i) {
    char c = signature[i];
    if (c == '<') ++depth;
    // The `depth > 0` guard keeps an unmatched '>' from driving the depth negative and hiding the
    // parameter list.
    if (c == '>' && depth > 0) --depth;
    if (c == '(' && depth == 0) {
      open = i;
      break;
    }
  }
  // With no "(" at depth 0, `open` stays npos and the whole signature is the head.
  std::string_view head = signature.substr(0, open);
  // Drop template arguments of the function itself.
  if (!head.empty() && head.back() == '>') {
    depth = 0;
    for (std::size_t i = head.size(); i-- > 0;) {
      if (head[i] == '>') ++depth;
      if (head[i] == '<' && --depth == 0) {
        head = head.substr(0, i);
        break;
      }
    }
  }
  std::size_t start = 0;
  depth = 0;
  for (std::size_t i = 0; i < head.size(); ++i) {
    char c = head[i];
    if (c == '<') ++depth;
    if (c == '>' && depth > 0) --depth;
    // Characters inside template arguments are skipped. This keeps the spaces in "std::map<int,
    // std::vector<int> >" from being taken as the start of the name.
    if (depth != 0) continue;
    if (c == ' ') start = i + 1;
    // The name starts after the last space or "::" at depth 0. For "void {anonymous}::mono_sort",
    // that is just after "::".
    if (c == ':' && i + 1 < head.size() && head[i + 1] == ':') start = i + 2;
  }
  std::string_view name = head.substr(start);
  // If nothing follows the last separator, the whole signature is returned rather than an empty
  // name.
  return name.empty() ? std::string(signature) : std::string(name);
}

// The line begins with a blank, as the callers' expected texts show.
std::string location_line(const std::source_location& location) {
  return " Error occurs at or near line " + std::to_string(location.line()) +
         " of " + procedure_name(location.function_name());
}

Diagnostic read_diagnostic(int unit, const ReadResult& result,
                           const std::source_location& location) {
  Diagnostic d;
  switch (result.status) {
    case kEndOfFile:
      d.level = kSevereLevel;
      d.lines.push_back(first_line(
          "AN ENDFILE RECORD WAS DETECTED IN A READ STATEMENT", unit));
      break;
    case kInvalidCharacter:
      d.level = kWarningLevel;
      d.lines.push_back(first_line(
          "INVALID DECIMAL CHARACTER " + result.insert + " WAS DETECTED", unit));
      d.lines.push_back(
          "(the relative position causing an error in a record = " +
          std::to_string(result.position) + ")");
      d.lines.push_back(result.record);
      // Blanks for `position` and then "?" put the marker under the record character at that
      // zero-based index; position 4 gives "    ?".
      d.lines.push_back(
          std::string(static_cast<std::size_t>(result.position), ' ') + "?");
      break;
    case kRealOutOfRange:
      d.level = kErrorLevel;
      d.lines.push_back(
          first_line("REAL NUMBER (" + result.insert + ")IS OUT OF RANGE", unit));
      break;
    case kIntegerOutOfRange:
      d.level = kErrorLevel;
      d.lines.push_back(first_line("INTEGER*1, INTEGER*2 OR INTEGER*4 NUMBER (" +
                                       result.insert + ")IS OUT OF RANGE",
                                   unit));
      break;
    case kQuotedForNumber:
      d.level = kWarningLevel;
      d.lines.push_back(first_line(
          "A LIST-DIRECTED INPUT DATA ITEM FOR A NON-CHARACTER LIST ITEM IS A "
          "CHARACTER CONSTANT",
          unit));
      break;
    // Only the five statuses above have a message; any other status throws instead of producing a
    // diagnostic.
    default:
      throw std::logic_error("no diagnostic for read status " +
                             std::to_string(result.status));
  }
  d.lines.push_back(location_line(location));
  return d;
}

Diagnostic io_diagnostic(int unit, std::string_view system_call, int error,
                         const std::source_location& location) {
  Diagnostic d;
  d.level = kSevereLevel;
  d.lines.push_back(sentence_case(
      "AN I/O ERROR WAS DETECTED (SYSTEM CALL=" + std::string(system_call) +
      ", ERRNO=" + std::to_string(error) + ", UNIT=" + std::to_string(unit) +
      ")."));
  d.lines.push_back(location_line(location));
  return d;
}

Diagnostic file_diagnostic(int unit, const FileError& error,
                           const std::source_location& location) {
  Diagnostic d = io_diagnostic(unit, error.system_call, error.error, location);
  // The warning goes in before the last line, so the location line stays last.
  if (error.may_remain) {
    // Running again as the failure invites could file the record twice.
    d.lines.insert(d.lines.end() - 1,
                   "The record of this run may stand in the file all the "
                   "same (unit=" + std::to_string(unit) +
                       "): look at the file before running again.");
  }
  return d;
}

Diagnostic name_taken_diagnostic(int unit, std::string_view name,
                                 const std::source_location& location) {
  Diagnostic d;
  d.level = kSevereLevel;
  // This text is already in mixed case and does not go through `sentence_case`.
  d.lines.push_back("The file " + std::string(name) +
                    " already exists and is never written over; nothing was "
                    "written, run again in a moment (unit=" +
                    std::to_string(unit) + ").");
  d.lines.push_back(location_line(location));
  return d;
}

namespace {

// The line for the diagnostic: a control byte (a NUL of a crash, say) shows
// as a dot, so that the marker below still points at its column.
std::string shown(std::string_view line) {
  std::string text(line);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = '.';
  }
  return text;
}

}  // namespace

Diagnostic hidden_records_diagnostic(std::string_view file, int unit, int line,
                                     std::string_view text,
                                     const std::optional<ReadResult>& unreadable,
                                     const std::source_location& location) {
  const std::string where =
      "line " + std::to_string(line) + " of " + std::string(file);
  const std::string in_unit = " (unit=" + std::to_string(unit) + ").";
  Diagnostic d;
  d.level = kWarningLevel;
  std::optional<int> position;
  // Without a failed read, the stop was at an end-of-data byte. The marker goes one column past
  // the end of `text`.
  if (!unreadable) {
    d.lines.push_back("An end-of-data byte (0x1A) with records behind it was "
                      "detected in " + where + in_unit);
    position = static_cast<int>(text.size());
  } else if (unreadable->status == kInvalidCharacter) {
    d.lines.push_back("Invalid decimal character in " + where + in_unit);
    position = unreadable->position;
  } else {
    d.lines.push_back("Unreadable record in " + where + in_unit);
    // The level is borrowed from `read_diagnostic` for the same status, so a status it does not
    // know throws here as well.
    d.level = read_diagnostic(unit, *unreadable, location).level;
  }
  if (position) {
    d.lines.push_back("(the relative position causing an error in a record = " +
                      std::to_string(*position) + ")");
  }
  d.lines.push_back(shown(text));
  if (position) {
    d.lines.push_back(std::string(static_cast<std::size_t>(*position), ' ') +
                      "?");
  }
  d.lines.push_back(location_line(location));
  return d;
}

Diagnostic folder_lock_diagnostic(std::string_view system_call, int error,
                                  const std::source_location& location) {
  Diagnostic d;
  d.level = kSevereLevel;
  // EWOULDBLOCK means another run holds the lock and gets the fixed text; any other error names
  // the call and errno. No unit appears in either form.
  d.lines.push_back(error == EWOULDBLOCK
                        ? std::string(kFolderInUseText)
                        : "The lab folder could not be locked (system call=" +
                              std::string(system_call) +
                              ", errno=" + std::to_string(error) + ").");
  d.lines.push_back(location_line(location));
  return d;
}

Diagnostic console_io_diagnostic(int unit, std::string_view operation,
                                 const std::source_location& location) {
  Diagnostic d;
  d.level = kSevereLevel;
  // The same form as `io_diagnostic`, with the stream operation in place of the system call and
  // errno.
  d.lines.push_back(sentence_case(
      "AN I/O ERROR WAS DETECTED (STREAM OPERATION=" + std::string(operation) +
      ", UNIT=" + std::to_string(unit) + ")."));
  d.lines.push_back(location_line(location));
  return d;
}

}  // namespace qc
