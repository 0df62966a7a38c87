/*
 * Turns console lines into records: a 0x1A byte cuts its line and ends every later call, and
 * carriage returns are removed.
 */
#include "common/keyboard_source.h"

#include <cstddef>

namespace qc {

std::optional<std::string> KeyboardSource::next_record() {
  constexpr char kEndOfData = '\x1A';
  if (data_ended_) return std::nullopt;
  int error = 0;
  std::optional<std::string> line = console_.read_line(error);
  if (error != 0) throw ConsoleError{kKeyboardUnit, "read"};
  if (!line) return std::nullopt;
  if (std::size_t stop = line->find(kEndOfData); stop != std::string::npos) {
    data_ended_ = true;
    line->resize(stop);
    // Text typed before the 0x1A still comes back as a final record.
    if (line->empty()) return std::nullopt;
  }
  std::erase(*line, '\r');
  return line;
}

}  // namespace qc
