// How a record file is opened and what its records are: the words that the
// runtime and the record files both speak, at the bottom of both.
#pragma once

namespace qc {

enum class FilePosition { start, append };

// carriage_control: column 1 of each record is a control character, turned
// into bytes as the series report needs ("1" form feed, blank normal line,
// CR LF before every later line, one CR LF at close).
enum class RecordStyle { plain, carriage_control };

// How a file is opened.
// read: for reading only; a missing file is created empty, nothing else is
// ever changed, so a reader never disturbs a writer. write: for reading and
// writing (for reading only where writing is refused), a link at the name
// followed (a lab may keep its history on a shared disk); the new versions
// that a killed rewrite left beside the file are swept first, so only a run
// that holds the lab folder may open a lab file this way. create_new: a
// file created new, never through a link and never over anything that
// stands at its name (open: EEXIST).
enum class Access { read, write, create_new };

}  // namespace qc
