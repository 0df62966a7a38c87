#include "common/record_file.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "common/carriage_control.h"
#include "common/record_split.h"

namespace qc {

RecordFile::RecordFile(const std::filesystem::path& path,
                       FilePosition position, RecordStyle style,
                       FileSystem& fs, Access access)
    : bytes_(path, position, fs, access,
             /*all_or_nothing=*/style == RecordStyle::plain),
      style_(style) {}

// CR bytes are dropped wherever they stand, a byte 0x1A ends the data, LF
// ends a record, and bytes after the last LF form one more record.
std::optional<std::string> RecordFile::read_record() {
  bytes_.flush();
  if (end_of_file_) return std::nullopt;
  std::string record;
  bool any = false;
  while (!data_ended_) {
    const std::string_view ahead = bytes_.read_ahead();
    if (ahead.empty()) break;
    const RecordScan scan = scan_record(ahead, record);
    bytes_.advance(scan.used);
    if (scan.used > 0) any = true;
    if (record.size() > kRecordLimit) throw FileError{"read", EOVERFLOW};
    if (scan.data_ended) {
      data_ended_ = true;
      break;
    }
    if (scan.record_ended) return record;
  }
  if (!any) {
    end_of_file_ = true;
    return std::nullopt;
  }
  return record;
}

// The record's bytes then CR LF at the current position; the end of the last
// record written (the logical end) is where the file is cut when it is
// closed, so a file rewritten from its start keeps exactly the records
// written this time.
void RecordFile::write_record(std::string_view record,
                              std::source_location origin) {
  std::string line_start;
  std::string_view text;
  std::string_view line_end;
  if (style_ == RecordStyle::plain) {
    text = record;
    line_end = "\r\n";
  } else if (record.empty()) {
    // A line with no columns at all: an empty line.
    if (lines_written_) line_start = "\r\n";
  } else {
    // Column 1 is not written; it says what comes before the text, as it
    // does for a screen redirected to a file, the line before it still
    // open (every LF going out as CR LF).
    line_start = with_crlf(
        control_sequence(record[0], lines_written_, /*console=*/false));
    text = record.substr(1);
  }
  lines_written_ = true;
  if (line_start.empty() && text.empty() && line_end.empty()) {
    // Written all the same: the file ends here when it is closed.
    bytes_.mark_end();
    return;
  }
  bytes_.write({line_start, text, line_end}, origin);
}

std::optional<EndMark> RecordFile::end_mark() {
  if (!data_ended_) return std::nullopt;
  bytes_.flush();
  // The reading stopped in front of the mark.
  const off_t mark_at = bytes_.position();
  EndMark mark;
  mark.starts_line = mark_at == 0 || bytes_.byte_at(mark_at - 1) == '\n';
  std::string bytes(ByteFile::kChunk, '\0');
  for (off_t at = mark_at + 1;;) {
    const std::size_t n = bytes_.read_stored(bytes.data(), bytes.size(), at);
    if (n == 0) break;
    const std::string_view got(bytes.data(), n);
    if (got.find_first_not_of("\r\n\x1A") != std::string_view::npos) {
      mark.data_behind = true;
      break;
    }
    at += static_cast<off_t>(n);
  }
  return mark;
}

std::optional<off_t> RecordFile::trailing_end_mark() {
  std::optional<off_t> mark;
  std::string bytes;
  for (off_t end = bytes_.position(); end > 0;) {
    const off_t start =
        end - std::min(end, static_cast<off_t>(ByteFile::kChunk));
    const auto size = static_cast<std::size_t>(end - start);
    bytes.resize(size);
    // Shorter than the position: not the file this was opened on any more.
    if (bytes_.read_stored(bytes.data(), size, start) < size) {
      return std::nullopt;
    }
    for (std::size_t i = size; i-- > 0;) {
      if (bytes[i] == '\x1A') {
        mark = start + static_cast<off_t>(i);
      } else if (bytes[i] != '\r' && bytes[i] != '\n') {
        return mark;
      }
    }
    end = start;
  }
  return mark;
}

void RecordFile::end_last_line() {
  bytes_.flush();
  // An end-of-data byte with nothing but line ends behind it (the end-of-file
  // mark of old editors) would hide every record appended after it: it is
  // cut off, and they go in its place.
  if (bytes_.written_in_place()) {
    if (const std::optional<off_t> mark = trailing_end_mark()) {
      bytes_.cut_tail(static_cast<std::size_t>(bytes_.position() - *mark));
    }
  }
  const off_t at = bytes_.position();
  if (at == 0) return;
  if (bytes_.byte_at(at - 1) != '\n') {
    bytes_.write({"\r\n"}, std::nullopt);
    bytes_.flush();
  }
}

std::string_view RecordFile::closing_line_end() const {
  return style_ == RecordStyle::carriage_control && lines_written_ ? "\r\n"
                                                                   : "";
}

void RecordFile::rewind() {
  const std::string_view trailer = closing_line_end();
  lines_written_ = false;
  bytes_.rewind(trailer);
  end_of_file_ = false;
  data_ended_ = false;
}

void RecordFile::close() {
  const std::string_view trailer = closing_line_end();
  lines_written_ = false;
  bytes_.close(trailer);
}

}  // namespace qc
