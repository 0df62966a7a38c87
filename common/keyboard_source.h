// The keyboard as a source of records, for the reads of unit 5.
#pragma once

#include <optional>
#include <string>

#include "common/console.h"
#include "common/record_source.h"

namespace qc {

// One line per record, CR dropped, a byte 0x1A ending the input as it ends a
// file's data. A failed read of the console is thrown as a ConsoleError.
class KeyboardSource : public RecordSource {
 public:
  explicit KeyboardSource(ConsoleIo& console) : console_(console) {}

  std::optional<std::string> next_record() override;

 private:
  ConsoleIo& console_;
  bool data_ended_ = false;
};

}  // namespace qc
