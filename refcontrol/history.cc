#include "refcontrol/history.h"

#include <cstdint>

#include "common/encoding.h"
#include "common/records.h"

namespace refcontrol {
namespace {

const qc::Layout& record_layout() {
  static const qc::Layout layout{qc::cp1252(qc::kRefMatRecord)};
  return layout;
}

const qc::Layout& archive_header_layout() {
  static const qc::Layout layout{qc::cp1252(qc::kArchiveHeader)};
  return layout;
}

void write_record(qc::Runtime& rt, int unit, const HistoryRecord& record) {
  rt.write_fields(
      unit, record_layout(),
      {record.result, std::string_view(record.date), record.target, record.sd});
}

const qc::Layout& text_layout() {
  static const qc::Layout layout{"(A)"};
  return layout;
}

// The lines of the open history after its first `count` records, as they
// stand.
std::vector<std::string> lines_beyond(qc::Runtime& rt, std::size_t count) {
  static const qc::Layout any{"(A1)"};
  std::vector<std::string> lines;
  std::string first(1, ' ');
  for (std::size_t k = 0;
       rt.read_fields_status(kHistoryUnit, any, {&first}) != qc::kEndOfFile;
       ++k) {
    if (k >= count) lines.push_back(rt.last_record(kHistoryUnit));
  }
  return lines;
}

}  // namespace

std::vector<HistoryRecord> read_history(qc::Runtime& rt) {
  std::vector<HistoryRecord> history;
  history.reserve(kHistoryCapacity);
  rt.open_file(kHistoryUnit, qc::kRefMatFile);
  while (history.size() < static_cast<std::size_t>(kHistoryCapacity)) {
    HistoryRecord record;
    // Any failure inside a record (end of file, a field that is no number,
    // such as the asterisks of an overflowed value) ends the history; the
    // record that failed does not count.
    if (rt.read_fields_status(kHistoryUnit, record_layout(),
                              {&record.result, &record.date, &record.target,
                               &record.sd}) != qc::kReadOk) {
      break;
    }
    history.push_back(std::move(record));
  }
  rt.close_file(kHistoryUnit);
  return history;
}

void trim_history(qc::Runtime& rt, std::span<const HistoryRecord> history,
                  std::string_view run_date) {
  const std::size_t half = history.size() / 2;
  // The archive batch goes out first and the history is rewritten only once
  // it is safely there: a failure on either file then leaves every record in
  // at least one of them.
  rt.open_file(kArchiveUnit, qc::kArchiveFile, qc::FilePosition::append);
  rt.end_last_line(kArchiveUnit);
  rt.write_fields(kArchiveUnit, archive_header_layout(), {run_date});
  for (std::size_t i = 0; i < half; ++i) {
    write_record(rt, kArchiveUnit, history[i]);
  }
  rt.close_file(kArchiveUnit);

  rt.open_file(kHistoryUnit, qc::kRefMatFile);
  // Lines behind the records read (a file edited by hand may hold more than
  // the capacity) are kept as they stand, after the newer half: the rewrite
  // must not drop what nobody archived.
  const std::vector<std::string> beyond = lines_beyond(rt, history.size());
  rt.rewind_file(kHistoryUnit);
  for (std::size_t i = half; i < history.size(); ++i) {
    write_record(rt, kHistoryUnit, history[i]);
  }
  for (const std::string& line : beyond) {
    rt.write_fields(kHistoryUnit, text_layout(), {std::string_view(line)});
  }
  rt.close_file(kHistoryUnit);
}

void append_record(qc::Runtime& rt, const char* file_name, double result,
                   std::string_view date, double target, double sd) {
  rt.open_file(kHistoryUnit, file_name, qc::FilePosition::append);
  // A file edited by hand may lack the line end of its last line; the new
  // record must not be glued onto it, or no reader would ever see it.
  rt.end_last_line(kHistoryUnit);
  rt.write_fields(kHistoryUnit, record_layout(), {result, date, target, sd});
  rt.close_file(kHistoryUnit);
}

}  // namespace refcontrol
