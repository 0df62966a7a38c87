// How records reach the screen. Column 1 of a screen record is a control
// character that is never shown; the line end of the last record of each
// write operation is held back (line_end_pending) so that the cursor waits
// just after a prompt and the operator's answer is echoed there.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/carriage_control.h"
#include "common/console.h"

namespace qc {

class ScreenWriter {
 public:
  explicit ScreenWriter(ConsoleIo& console) : console_(console) {}

  // Sends the records of one write operation. Returns 0, or the errno value
  // of a failed write.
  int write_operation(std::span<const std::string> records);

  // Sends the held-back line end, if any. Returns 0 or an errno value.
  int send_pending();

  bool line_end_pending() const { return line_end_pending_; }

 private:
  int send(std::string_view text);

  ConsoleIo& console_;
  bool line_end_pending_ = false;
};

}  // namespace qc
