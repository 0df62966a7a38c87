#include "common/screen.h"

namespace qc {

int ScreenWriter::send(std::string_view text) {
  if (text.empty()) return 0;
  return console_.write(kScreenUnit, with_crlf(text));
}

int ScreenWriter::send_pending() {
  if (!line_end_pending_) return 0;
  line_end_pending_ = false;
  return send("\n");
}

int ScreenWriter::write_operation(std::span<const std::string> records) {
  const bool console = console_.is_console(kScreenUnit);
  // One write per operation: the whole operation reaches the screen at once.
  std::string out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string& record = records[i];
    const bool last = i + 1 == records.size();
    const bool pending = line_end_pending_;
    line_end_pending_ = false;
    if (record.empty()) {
      // No column 1 at all: an empty record ended by "/" is its own line
      // end; as the last record it leaves a line end pending.
      if (last) {
        line_end_pending_ = true;
      } else {
        if (pending) out += '\n';
        out += '\n';
      }
      continue;
    }
    if (record.size() == 1 && !pending) {
      out += ' ';
    } else {
      out += control_sequence(record[0], pending, console);
      out.append(record, 1);
    }
    if (last) {
      line_end_pending_ = true;
    } else {
      out += '\n';
    }
  }
  return send(out);
}

}  // namespace qc
