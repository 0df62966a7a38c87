// The series report as a paginated document: its name and date stamp from
// the run's clock reading, and the page header that opens every page.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "common/io_items.h"
#include "common/lab_files.h"
#include "common/layout.h"
#include "common/runtime.h"

namespace series {

// "QC_MMDD_hhmmss.doc" from run_date (CCYYMMDD) and run_time (hhmmss.sss).
inline std::string report_name(const qc::RunDateTime& when) {
  return qc::ReportFile::name_for(when);
}

// "CCYY-MM-DD T hh:mm", printed in every page header.
std::string date_stamp(const qc::RunDateTime& when);

// The open report and its page counter, beside the series it lists. The
// files themselves are the lab's (qc::ReportFile, qc::SeriesFile); this
// only remembers what every page header needs.
class Report {
 public:
  Report(qc::ReportFile& file, qc::SeriesFile& series, std::string date_stamp);

  qc::Runtime& runtime() { return file_.runtime(); }
  qc::SeriesFile& series() { return series_; }
  std::int32_t& page_number() { return page_number_; }

  // One write operation; column 1 of each composed line is its control
  // character.
  void write(const qc::Layout& layout,
             std::initializer_list<qc::OutItem> items = {});
  void write(const qc::Layout& layout, std::span<const qc::OutItem> items);

  // The header of page 1, the only one without a form feed in front of it.
  void first_page_header();
  // Raises the page number, then writes the header that opens the new page.
  void new_page();
  // The same, followed by an empty line.
  void new_page_then_empty_line();

 private:
  qc::ReportFile& file_;
  qc::SeriesFile& series_;
  std::string date_stamp_;
  std::int32_t page_number_ = 1;
};

}  // namespace series
