#include "common/lab_files.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include "common/compose.h"
#include "common/diagnostic.h"
#include "common/encoding.h"
#include "common/io_items.h"
#include "common/layout.h"
#include "common/read_fields.h"
#include "common/record_source.h"

namespace qc {
namespace {

// The layouts of the lab's records. Each is parsed once, at its first use.
struct Layouts {
  // ref_mat_record, written by pendra and read whole by pendra.
  Layout history_record{cp1252("(F8.4, 5X, A8, 5X, 2F8.4)")};
  // The number field of the history record, alone: also tulvet's reading
  // of the history, which takes the result only.
  Layout history_field{cp1252("(F8.4)")};
  // ravlin's reading of the history: the result and the target.
  Layout history_chart{cp1252("(F8.4, 18X, F8.4)")};
  // archive_header: 50 blanks, then the date.
  Layout archive_header{cp1252("(50X, A8)")};
  // cibles_record: target and standard deviation, then the 10-character
  // date text. Readers take the first two fields only.
  Layout cibles_record{cp1252("(2F10.5, 3X, A10)")};
  Layout cibles_read{cp1252("(2F10.5)")};
  // The number field of the target record, alone.
  Layout cibles_field{cp1252("(F10.5)")};
  // A line as it stands.
  Layout text{cp1252("(A)")};
  Layout first_character{cp1252("(A1)")};
  Layout wide_value{cp1252("(F20.4)")};
};

const Layouts& layouts() {
  static const Layouts instance;
  return instance;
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
  for (std::size_t k = 0;
       rt.read_fields_status(kHistoryUnit, layouts().first_character, {&first},
                             loc) != kEndOfFile;
       ++k) {
    if (k >= count) lines.push_back(rt.last_record(kHistoryUnit));
  }
  return lines;
}

// The line for the diagnostic: a control byte (a NUL of a crash, say) shows
// as a dot, so that the marker below still points at its column.
std::string shown(std::string_view line) {
  std::string text(line);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = '.';
  }
  return text;
}

// Ends the run on a history whose reading stopped before the end of its
// data: the records behind the stop would never be read again, and a
// result filed now would join them unseen.
[[noreturn]] void refuse_hidden_records(Runtime& rt, const HistoryEnd& end,
                                        Runtime::Location loc) {
  const std::string where =
      "line " + std::to_string(end.line) + " of " + kRefMatFile;
  const std::string unit = " (unit=" + std::to_string(kHistoryUnit) + ").";
  Diagnostic d;
  d.level = kWarningLevel;
  std::optional<int> position;
  if (end.stop == HistoryStop::end_mark) {
    d.lines.push_back("An end-of-data byte (0x1A) with records behind it was "
                      "detected in " + where + unit);
    position = static_cast<int>(end.text.size());
  } else if (end.read.status == kInvalidCharacter) {
    d.lines.push_back("Invalid decimal character in " + where + unit);
    position = end.read.position;
  } else {
    d.lines.push_back("Unreadable record in " + where + unit);
    d.level = read_diagnostic(kHistoryUnit, end.read, loc).level;
  }
  if (position) {
    d.lines.push_back("(the relative position causing an error in a record = " +
                      std::to_string(*position) + ")");
  }
  d.lines.push_back(shown(end.text));
  if (position) {
    d.lines.push_back(std::string(static_cast<std::size_t>(*position), ' ') +
                      "?");
  }
  d.lines.push_back(location_line(loc));
  rt.fail(d, loc);
}

// Reads records of the open history with `read_next` (which reads record
// `k` from 0 and returns its status) until the capacity, the end of the
// data or the first record that cannot be read; `count` is the number of
// records read in full.
HistoryEnd read_records(Runtime& rt, std::int32_t& count,
                        HistoryTolerance tolerance, Runtime::Location loc,
                        const std::function<int(std::size_t)>& read_next) {
  HistoryEnd end;
  count = 0;
  for (;;) {
    if (count == kHistoryCapacity) {
      end.stop = HistoryStop::capacity;
      return end;
    }
    // Any failure inside a record (end of file, a field that is no number,
    // such as the asterisks of an overflowed value) ends the history; the
    // record that failed does not count.
    const int status = read_next(static_cast<std::size_t>(count));
    if (status == kReadOk) {
      ++count;
      continue;
    }
    if (status == kEndOfFile) {
      const std::optional<EndMark> mark = rt.end_mark(kHistoryUnit, loc);
      if (!mark || !mark->data_behind) return end;  // end_of_data
      end.stop = HistoryStop::end_mark;
      // A mark inside a line ends the record before it, which was read.
      end.line = mark->starts_line ? count + 1 : count;
      if (!mark->starts_line) end.text = rt.last_record(kHistoryUnit);
    } else {
      end.stop = HistoryStop::unreadable;
      end.line = count + 1;
      end.text = rt.last_record(kHistoryUnit);
      end.read = rt.last_read();
    }
    break;
  }
  if (tolerance == HistoryTolerance::refuse_hidden_records) {
    refuse_hidden_records(rt, end, loc);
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
}  // namespace

bool fits_history_field(double value) {
  return fits_field(layouts().history_field, value);
}

History read_history(Runtime& rt, HistoryTolerance tolerance,
                     Runtime::Location loc) {
  History history;
  history.records.reserve(kHistoryCapacity);
  rt.open_file(kHistoryUnit, kRefMatFile, FilePosition::start,
               RecordStyle::plain, loc);
  std::int32_t count = 0;
  HistoryRecord record;
  history.end = read_records(rt, count, tolerance, loc, [&](std::size_t) {
    record = HistoryRecord{};
    const int status = rt.read_fields_status(
        kHistoryUnit, layouts().history_record,
        {&record.result, &record.date, &record.target, &record.sd}, loc);
    if (status == kReadOk) history.records.push_back(record);
    return status;
  });
  rt.close_file(kHistoryUnit, loc);
  return history;
}

std::int32_t read_history_results(Runtime& rt,
                                  std::span<double, kHistoryCapacity> results,
                                  Runtime::Location loc) {
  rt.rewind_file(kHistoryUnit, loc);
  std::int32_t count = 0;
  read_records(rt, count, HistoryTolerance::stop_silently, loc,
               [&](std::size_t k) {
                 return rt.read_fields_status(
                     kHistoryUnit, layouts().history_field, {&results[k]}, loc);
               });
  return count;
}

std::int32_t read_history_chart(Runtime& rt,
                                std::span<float, kHistoryCapacity> results,
                                float& last_target, Runtime::Location loc) {
  rt.open_file(kHistoryUnit, kRefMatFile, FilePosition::start,
               RecordStyle::plain, loc);
  // A record that cannot be read leaves the target of the one before it.
  float target = last_target;
  std::int32_t count = 0;
  read_records(rt, count, HistoryTolerance::stop_silently, loc,
               [&](std::size_t k) {
                 const int status = rt.read_fields_status(
                     kHistoryUnit, layouts().history_chart,
                     {&results[k], &target}, loc);
                 if (status == kReadOk) last_target = target;
                 return status;
               });
  rt.close_file(kHistoryUnit, loc);
  return count;
}

void trim_history(Runtime& rt, std::span<const HistoryRecord> history,
                  std::string_view run_date, Runtime::Location loc) {
  const std::size_t half = history.size() / 2;
  // The batch as the archive holds it: the header, then the older half.
  std::vector<std::string> batch;
  const OutItem date{run_date};
  batch.push_back(compose(layouts().archive_header,
                          std::span<const OutItem>(&date, 1))
                      .front());
  std::string body;
  for (std::size_t i = 0; i < half; ++i) {
    batch.push_back(
        compose(layouts().history_record, items_of(history[i])).front());
    body += batch.back();
    body += "\r\n";
  }

  // The archive batch goes out first and the history is rewritten only once
  // the batch is safely there (closing the archive syncs it): a failure on
  // either file then leaves every record in at least one of them.
  rt.open_file(kArchiveUnit, kArchiveFile, FilePosition::append,
               RecordStyle::plain, loc);
  const std::string tail =
      rt.file_tail(kArchiveUnit, kArchiveHeaderSize + body.size() + 1, loc);
  const EarlierAppend earlier = earlier_append(
      tail, tail.size() <= kArchiveHeaderSize + body.size(), body);
  if (earlier.kind == EarlierAppend::torn) {
    rt.cut_file_tail(kArchiveUnit, earlier.bytes, loc);
  }
  if (earlier.kind != EarlierAppend::whole) {
    rt.end_last_line(kArchiveUnit, loc);
    for (const std::string& line : batch) {
      rt.write_fields(kArchiveUnit, layouts().text, {std::string_view(line)},
                      loc);
    }
  }
  rt.close_file(kArchiveUnit, loc);

  rt.open_file(kHistoryUnit, kRefMatFile, FilePosition::start,
               RecordStyle::plain, loc);
  // Lines behind the records read (a file edited by hand may hold more than
  // the capacity) are kept as they stand, after the newer half: the rewrite
  // must not drop what nobody archived.
  const std::vector<std::string> beyond = lines_beyond(rt, history.size(), loc);
  rt.rewind_file(kHistoryUnit, loc);
  for (std::size_t i = half; i < history.size(); ++i) {
    write_record(rt, kHistoryUnit, history[i], loc);
  }
  for (const std::string& line : beyond) {
    rt.write_fields(kHistoryUnit, layouts().text, {std::string_view(line)},
                    loc);
  }
  rt.close_file(kHistoryUnit, loc);
}

void append_record(Runtime& rt, const char* file_name, double result,
                   std::string_view date, double target, double sd,
                   Runtime::Location loc) {
  rt.open_file(kHistoryUnit, file_name, FilePosition::append,
               RecordStyle::plain, loc);
  // A file edited by hand may lack the line end of its last line; the new
  // record must not be glued onto it, or no reader would ever see it.
  rt.end_last_line(kHistoryUnit, loc);
  write_record(rt, kHistoryUnit, HistoryRecord{result, std::string(date), target, sd},
               loc);
  rt.close_file(kHistoryUnit, loc);
}

bool fileable(CiblesValue which, double value) {
  // A negative target is the sliding marker; zero is a fixed target.
  if (which == CiblesValue::target && 0.0 > value) return true;
  return fits_history_field(value);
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

Cibles read_cibles(Runtime& rt, Runtime::Location loc) {
  Cibles values;
  rt.open_file(kCiblesUnit, kCiblesFile, FilePosition::start,
               RecordStyle::plain, loc);
  rt.read_fields(kCiblesUnit, layouts().cibles_read, {&values.cible, &values.e},
                 loc);
  // A value that breaks the rule would be filed with every judged result:
  // refuse it as it is read, quoting its field.
  const bool cible_unusable = !fileable(CiblesValue::target, values.cible);
  if (cible_unusable || !fileable(CiblesValue::sd, values.e)) {
    const std::string& line = rt.last_record(kCiblesUnit);
    const std::size_t column = cible_unusable ? 0 : 10;
    rt.fail_out_of_range(kCiblesUnit,
                         column < line.size() ? line.substr(column, 10) : "",
                         loc);
  }
  rt.close_file(kCiblesUnit, loc);
  return values;
}

void read_cibles_chart(Runtime& rt, float& cible, float& e,
                       Runtime::Location loc) {
  rt.open_file(kCiblesUnit, kCiblesFile, FilePosition::start,
               RecordStyle::plain, loc);
  rt.read_fields_status(kCiblesUnit, layouts().cibles_read, {&cible, &e}, loc);
  rt.close_file(kCiblesUnit, loc);
}

void write_cibles(Runtime& rt, double cible, double e,
                  std::string_view date_text, Runtime::Location loc) {
  rt.open_file(kCiblesUnit, kCiblesFile, FilePosition::start,
               RecordStyle::plain, loc);
  rt.write_fields(kCiblesUnit, layouts().cibles_record, {cible, e, date_text},
                  loc);
  rt.close_file(kCiblesUnit, loc);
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
