#include "common/lab_files.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include "common/compose.h"
#include "common/diagnostic.h"
#include "common/encoding.h"
#include "common/io_items.h"
#include "common/lab_layouts.h"
#include "common/layout.h"
#include "common/read_fields.h"
#include "common/record_source.h"

namespace qc {
namespace {

// The layouts of the lab's records. Each is parsed once, at its first use.
struct Layouts {
  Layout history_record{cp1252(lab_layout::kHistoryRecord)};
  Layout history_field{cp1252(lab_layout::kHistoryField)};
  Layout history_chart{cp1252(lab_layout::kHistoryChart)};
  Layout archive_header{cp1252(lab_layout::kArchiveHeader)};
  Layout cibles_record{cp1252(lab_layout::kCiblesRecord)};
  Layout cibles_read{cp1252(lab_layout::kCiblesRead)};
  Layout cibles_field{cp1252(lab_layout::kCiblesField)};
  // A line as it stands.
  Layout text{cp1252("(A)")};
  Layout first_character{cp1252("(A1)")};
  Layout wide_value{cp1252("(F20.4)")};
};

const Layouts& layouts() {
  static const Layouts instance;
  return instance;
}

// A reader's opening: for reading only, so that it never removes, cuts or
// writes anything a writer is busy with.
void open_for_reading(Runtime& rt, int unit, const char* name,
                      Runtime::Location loc) {
  rt.open_file(unit, name, FilePosition::start, RecordStyle::plain,
               Access::read, loc);
}

// A writer's opening, which sweeps the leftovers of killed rewrites: only
// for a run that holds the lab folder, so no leftover is a live run's.
void open_for_writing(Runtime& rt, int unit, const char* name,
                      FilePosition position, Runtime::Location loc) {
  if (!rt.holds_folder()) {
    throw std::logic_error(std::string(name) +
                           " is written only by a run holding the lab folder");
  }
  rt.open_file(unit, name, position, RecordStyle::plain, Access::write, loc);
}

// One record held in memory, read once.
class TextRecord : public RecordSource {
 public:
  explicit TextRecord(std::string text) : text_(std::move(text)) {}
  std::optional<std::string> next_record() override {
    return std::exchange(text_, std::nullopt);
  }

 private:
  std::optional<std::string> text_;
};

// Whether a value of "Cibles.txt" may stand in a history record (see
// writable).
bool fileable(CiblesValue which, double value) {
  if (which == CiblesValue::target && is_sliding_target(value)) return true;
  return fits_history_field(value);
}

// The items of one history record, in the order of its layout.
std::array<OutItem, 4> items_of(const HistoryRecord& record) {
  return {record.result, std::string_view(record.date), record.target,
          record.sd};
}

void write_record(Runtime& rt, int unit, const HistoryRecord& record,
                  Runtime::Location loc) {
  const std::array<OutItem, 4> items = items_of(record);
  rt.write_fields(unit, layouts().history_record, items, loc);
}

// The lines of the open history after its first `count` records, as they
// stand.
std::vector<std::string> lines_beyond(Runtime& rt, std::size_t count,
                                      Runtime::Location loc) {
  std::vector<std::string> lines;
  std::string first(1, ' ');
  for (std::size_t k = 0;; ++k) {
    const ReadResult read = rt.read_fields_status(
        kHistoryUnit, layouts().first_character, {&first}, loc);
    if (read.status == kEndOfFile) break;
    if (k >= count) lines.push_back(read.record);
  }
  return lines;
}

// Reads records of the open history with `read_next` (which reads record
// `k` from 0 and hands back what the read met) until the capacity, the end
// of the data or the first record that cannot be read; `count` is the
// number of records read in full.
HistoryEnd read_each_record(
    Runtime& rt, std::int32_t& count, HistoryTolerance tolerance,
    Runtime::Location loc,
    const std::function<ReadResult(std::size_t)>& read_next) {
  HistoryEnd end;
  std::optional<ReadResult> unreadable;  // the read that stopped it, if any
  count = 0;
  std::string last_line;  // of the last record read in full
  for (;;) {
    if (count == kHistoryCapacity) {
      end.stop = HistoryStop::capacity;
      return end;
    }
    // Any failure inside a record (end of file, a field that is no number,
    // such as the asterisks of an overflowed value) ends the history; the
    // record that failed does not count.
    const ReadResult read = read_next(static_cast<std::size_t>(count));
    if (read.status == kReadOk) {
      ++count;
      last_line = read.record;
      continue;
    }
    if (read.status == kEndOfFile) {
      const std::optional<EndMark>& mark = read.end_mark;
      if (!mark || !mark->data_behind) return end;  // end_of_data
      end.stop = HistoryStop::end_mark;
      // A mark inside a line ends the record before it, which was read.
      end.line = mark->starts_line ? count + 1 : count;
      if (!mark->starts_line) end.text = last_line;
    } else {
      end.stop = HistoryStop::unreadable;
      end.line = count + 1;
      end.text = read.record;
      unreadable = read;
    }
    break;
  }
  if (tolerance == HistoryTolerance::refuse_hidden_records) {
    // The records behind the stop would never be read again, and a result
    // filed now would join them unseen.
    rt.fatal_failure(
        hidden_records_diagnostic(
            kRefMatFile, kHistoryUnit, end.line, end.text, unreadable, loc),
        loc);
  }
  return end;
}

// The archive header as it stands in the file: 50 blanks, a date of 8
// bytes, CR LF.
constexpr std::size_t kArchiveHeaderSize = 60;
constexpr std::size_t kArchiveHeaderBlanks = 50;

// Whether `text` is the start of (or all of) an archive header with any
// date followed by `body`.
bool starts_batch(std::string_view text, std::string_view body) {
  for (std::size_t i = 0; i < text.size() && i < kArchiveHeaderSize; ++i) {
    const char c = text[i];
    const bool fits = i < kArchiveHeaderBlanks        ? c == ' '
                      : i < kArchiveHeaderSize - 2    ? c != '\r' && c != '\n'
                      : i == kArchiveHeaderSize - 2 ? c == '\r'
                                                      : c == '\n';
    if (!fits) return false;
  }
  return text.size() <= kArchiveHeaderSize ||
         body.starts_with(text.substr(kArchiveHeaderSize));
}

// What the end of the archive holds of an earlier append of the batch whose
// records are `body`: the whole batch (its header may bear another day's
// date: the run that wrote it ended before the history was rewritten), a
// torn start of it (the last `bytes` bytes), or nothing.
struct EarlierAppend {
  enum Kind { none, whole, torn } kind = none;
  std::size_t bytes = 0;
};

// `tail` is the end of the archive, at least one byte longer than a batch
// unless `whole_file` says it is all of it.
//
// Why the trim looks at the archive before appending, rather than undoing
// its append when the rewrite of the history fails: a run can be killed, or
// the machine stop, at any instant between the append and the rename that
// puts the new history in place, and nothing is left then to undo anything.
// The next run reads the same 100 records and builds the very same batch;
// finding it already at the end of the archive, it does not append it
// twice, and finding only its torn start, it cuts that off and appends the
// batch whole. A batch whose header and 50 records all stand there byte for
// byte can only be this one: the records of two batches differ by date, and
// a history put back from before its trim would only double them.
EarlierAppend earlier_append(std::string_view tail, bool whole_file,
                             std::string_view body) {
  const std::size_t batch = kArchiveHeaderSize + body.size();
  // The first line start whose rest is the batch or a start of it.
  for (std::size_t at = whole_file ? 0 : 1; at < tail.size(); ++at) {
    if (at > 0 && tail[at - 1] != '\n') continue;
    const std::string_view rest = tail.substr(at);
    if (rest.size() > batch || !starts_batch(rest, body)) continue;
    return {rest.size() == batch ? EarlierAppend::whole : EarlierAppend::torn,
            rest.size()};
  }
  return {};
}
// Files one record at the end of `file_name`: the close syncs it, and a
// failure on the way leaves nothing of it.
void append_record(Runtime& rt, const char* file_name,
                   const HistoryRecord& record, Runtime::Location loc) {
  open_for_writing(rt, kHistoryUnit, file_name, FilePosition::append, loc);
  // A file edited by hand may lack the line end of its last line; the new
  // record must not be glued onto it, or no reader would ever see it.
  rt.end_last_line(kHistoryUnit, loc);
  write_record(rt, kHistoryUnit, record, loc);
  rt.close_file(kHistoryUnit, loc);
}

}  // namespace

bool fits_history_field(double value) {
  return fits_field(layouts().history_field, value);
}

History HistoryFile::read_records(HistoryTolerance tolerance,
                                  Runtime::Location loc) {
  History history;
  history.records.reserve(kHistoryCapacity);
  open_for_reading(rt_, kHistoryUnit, kRefMatFile, loc);
  std::int32_t count = 0;
  HistoryRecord record;
  history.end = read_each_record(rt_, count, tolerance, loc, [&](std::size_t) {
    record = HistoryRecord{};
    ReadResult read = rt_.read_fields_status(
        kHistoryUnit, layouts().history_record,
        {&record.result, &record.date, &record.target, &record.sd}, loc);
    if (read.status == kReadOk) history.records.push_back(record);
    return read;
  });
  rt_.close_file(kHistoryUnit, loc);
  return history;
}

void HistoryFile::open(Runtime::Location loc) {
  open_for_reading(rt_, kHistoryUnit, kRefMatFile, loc);
}

std::int32_t HistoryFile::read_results(
    std::span<double, kHistoryCapacity> results, Runtime::Location loc) {
  rt_.rewind_file(kHistoryUnit, loc);
  std::int32_t count = 0;
  read_each_record(rt_, count, HistoryTolerance::stop_silently, loc,
               [&](std::size_t k) {
                 return rt_.read_fields_status(
                     kHistoryUnit, layouts().history_field, {&results[k]}, loc);
               });
  return count;
}

std::int32_t HistoryFile::read_chart(std::span<float, kHistoryCapacity> results,
                                     float& last_target,
                                     Runtime::Location loc) {
  open_for_reading(rt_, kHistoryUnit, kRefMatFile, loc);
  // A record that cannot be read leaves the target of the one before it.
  float target = last_target;
  std::int32_t count = 0;
  read_each_record(rt_, count, HistoryTolerance::stop_silently, loc,
               [&](std::size_t k) {
                 ReadResult read = rt_.read_fields_status(
                     kHistoryUnit, layouts().history_chart,
                     {&results[k], &target}, loc);
                 if (read.status == kReadOk) last_target = target;
                 return read;
               });
  rt_.close_file(kHistoryUnit, loc);
  return count;
}

void ArchiveFile::append_batch(std::span<const HistoryRecord> records,
                               std::string_view run_date,
                               Runtime::Location loc) {
  // The batch as the archive holds it: the header, then the records.
  std::vector<std::string> batch;
  const OutItem date{run_date};
  batch.push_back(compose(layouts().archive_header,
                          std::span<const OutItem>(&date, 1))
                      .front());
  std::string body;
  for (const HistoryRecord& record : records) {
    batch.push_back(compose(layouts().history_record, items_of(record)).front());
    body += batch.back();
    body += "\r\n";
  }

  open_for_writing(rt_, kArchiveUnit, kArchiveFile, FilePosition::append, loc);
  const std::string tail =
      rt_.file_tail(kArchiveUnit, kArchiveHeaderSize + body.size() + 1, loc);
  const EarlierAppend earlier = earlier_append(
      tail, tail.size() <= kArchiveHeaderSize + body.size(), body);
  if (earlier.kind == EarlierAppend::torn) {
    rt_.cut_file_tail(kArchiveUnit, earlier.bytes, loc);
  }
  if (earlier.kind != EarlierAppend::whole) {
    rt_.end_last_line(kArchiveUnit, loc);
    for (const std::string& line : batch) {
      rt_.write_fields(kArchiveUnit, layouts().text, {std::string_view(line)},
                       loc);
    }
  }
  rt_.close_file(kArchiveUnit, loc);
}

void HistoryFile::trim(std::span<const HistoryRecord> history,
                       std::string_view run_date, Runtime::Location loc) {
  const std::size_t half = history.size() / 2;
  // The archive batch goes out first and the history is rewritten only once
  // the batch is safely there (closing the archive syncs it): a failure on
  // either file then leaves every record in at least one of them.
  ArchiveFile(rt_).append_batch(history.first(half), run_date, loc);

  open_for_writing(rt_, kHistoryUnit, kRefMatFile, FilePosition::start, loc);
  // Lines behind the records read (a file edited by hand may hold more than
  // the capacity) are kept as they stand, after the newer half: the rewrite
  // must not drop what nobody archived.
  const std::vector<std::string> beyond = lines_beyond(rt_, history.size(), loc);
  rt_.rewind_file(kHistoryUnit, loc);
  for (std::size_t i = half; i < history.size(); ++i) {
    write_record(rt_, kHistoryUnit, history[i], loc);
  }
  for (const std::string& line : beyond) {
    rt_.write_fields(kHistoryUnit, layouts().text, {std::string_view(line)},
                     loc);
  }
  rt_.close_file(kHistoryUnit, loc);
}

void HistoryFile::append(const HistoryRecord& record, Runtime::Location loc) {
  append_record(rt_, kRefMatFile, record, loc);
}

void RefusedFile::append(const HistoryRecord& record, Runtime::Location loc) {
  append_record(rt_, kRefusesFile, record, loc);
}

void HistoryFile::fail_out_of_range(double value,
                                    Runtime::Location loc) const {
  rt_.fail_out_of_range(kHistoryUnit, value_text(value), loc);
}

void HistoryFile::fail_too_short(Runtime::Location loc) const {
  rt_.fail_end_of_file(kHistoryUnit, loc);
}

void HistoryFile::close(Runtime::Location loc) {
  rt_.close_file(kHistoryUnit, loc);
}

bool writable(CiblesValue which, double value) {
  if (!fits_field(layouts().cibles_field, value)) return false;
  // The value as the readers will take it back from the file.
  const OutItem item{value};
  TextRecord field(compose_text(layouts().cibles_field,
                                std::span<const OutItem>(&item, 1), 10));
  double held = 0.0;
  const InItem into{&held};
  if (read_fields(field, layouts().cibles_field,
                  std::span<const InItem>(&into, 1))
          .status != kReadOk) {
    return false;
  }
  return fileable(which, held);
}

Cibles TargetFile::read(Runtime::Location loc) {
  Cibles values;
  open_for_reading(rt_, kCiblesUnit, kCiblesFile, loc);
  const ReadResult read = rt_.read_fields(
      kCiblesUnit, layouts().cibles_read, {&values.cible, &values.e}, loc);
  // A value that breaks the rule would be filed with every judged result:
  // refuse it as it is read, quoting its field.
  const bool cible_unusable = !fileable(CiblesValue::target, values.cible);
  if (cible_unusable || !fileable(CiblesValue::sd, values.e)) {
    const std::string& line = read.record;
    const std::size_t column = cible_unusable ? 0 : 10;
    rt_.fail_out_of_range(kCiblesUnit,
                          column < line.size() ? line.substr(column, 10) : "",
                          loc);
  }
  rt_.close_file(kCiblesUnit, loc);
  return values;
}

void TargetFile::read_chart(float& cible, float& e, Runtime::Location loc) {
  open_for_reading(rt_, kCiblesUnit, kCiblesFile, loc);
  rt_.read_fields_status(kCiblesUnit, layouts().cibles_read, {&cible, &e}, loc);
  rt_.close_file(kCiblesUnit, loc);
}

void TargetFile::write(double cible, double e, std::string_view date_text,
                       Runtime::Location loc) {
  open_for_writing(rt_, kCiblesUnit, kCiblesFile, FilePosition::start, loc);
  rt_.write_fields(kCiblesUnit, layouts().cibles_record, {cible, e, date_text},
                   loc);
  rt_.close_file(kCiblesUnit, loc);
}

void SeriesFile::open(Runtime::Location loc) {
  open_for_reading(rt_, kSeriesUnit, kSeriesFile, loc);
}

ReadResult SeriesFile::read_sample(std::array<double, 4>& x,
                                   Runtime::Location loc) {
  return rt_.free_form_read_status(kSeriesUnit, {&x[0], &x[1], &x[2], &x[3]},
                                   {.left_out = LeftOutItems::refuse}, loc);
}

void SeriesFile::fail_read(const ReadResult& read, Runtime::Location loc) {
  rt_.fail_read(kSeriesUnit, read, loc);
}

void SeriesFile::fail_out_of_range(std::string_view text,
                                   Runtime::Location loc) {
  rt_.fail_out_of_range(kSeriesUnit, text, loc);
}

void SeriesFile::close(Runtime::Location loc) {
  rt_.close_file(kSeriesUnit, loc);
}

std::string ReportFile::name_for(const RunDateTime& when) {
  return "QC_" + when.date.substr(4, 4) + "_" + when.time.substr(0, 6) +
         ".doc";
}

void ReportFile::create(const RunDateTime& when, Runtime::Location loc) {
  // A second run in the same second, or anything planted at the name, is
  // never written over or through: the report is a new file or nothing.
  rt_.open_file(kReportUnit, name_for(when), FilePosition::start,
                RecordStyle::carriage_control, Access::create_new, loc);
}

void ReportFile::write(const Layout& layout, std::span<const OutItem> items,
                       Runtime::Location loc) {
  rt_.write_fields(kReportUnit, layout, items, loc);
}

void ReportFile::close(Runtime::Location loc) {
  rt_.close_file(kReportUnit, loc);
}

std::string value_text(double value) {
  const OutItem item{value};
  const std::string field = compose_text(
      layouts().wide_value, std::span<const OutItem>(&item, 1), 20);
  const std::size_t first = field.find_first_not_of(' ');
  const std::size_t last = field.find_last_not_of(' ');
  return first == std::string::npos ? "" : field.substr(first, last - first + 1);
}

}  // namespace qc
