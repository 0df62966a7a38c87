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

// "CCYY-MM-DD T hh:mm", printed in every page header.
std::string date_stamp(const qc::RunDateTime& when);

// The open report and its page counter. The file itself is the lab's
// (qc::ReportFile); this only remembers what every page header needs.
class Report {
 public:
  Report(qc::ReportFile& file, std::string date_stamp);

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
  std::string date_stamp_;
  std::int32_t page_number_ = 1;
};

}  // namespace series
