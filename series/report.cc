/*
 * Formats the run's date stamp and writes the page headers through the lab's report file. Report
 * keeps the page counter. The counter starts at 1 for first_page_header, and the two new-page
 * methods raise it before writing.
 */
#include "series/report.h"

#include <utility>

#include "common/encoding.h"

namespace series {

// For example, date 20010303 and time 140509.000 give 2001-03-03 T 14:05, dropping the seconds.
std::string date_stamp(const qc::RunDateTime& when) {
  const std::string& d = when.date;
  const std::string& t = when.time;
  return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) +
         " T " + t.substr(0, 2) + ":" + t.substr(2, 2);
}

namespace {

// Column 1 holds a blank on page 1 and "1" on later pages, the form feed the header mentions. The
// stamp goes at column 80, then the page number.
const qc::Layout kFirstPageHeader{"(1X, T80, A, 3X, \"Page \", I2)"};
const qc::Layout kPageHeader{"(\"1\", T80, A, 3X, \"Page \", I2)"};
const qc::Layout kPageHeaderThenEmpty{"(\"1\", T80, A, 3X, \"Page \", I2, /)"};

}  // namespace

Report::Report(qc::ReportFile& file, std::string date_stamp)
    : file_(file), date_stamp_(std::move(date_stamp)) {}

// Turns the braced list into a span so that both overloads write alike.
void Report::write(const qc::Layout& layout,
                   std::initializer_list<qc::OutItem> items) {
  file_.write(layout, std::span<const qc::OutItem>(items.begin(), items.size()));
}

void Report::write(const qc::Layout& layout,
                   std::span<const qc::OutItem> items) {
  file_.write(layout, items);
}

void Report::first_page_header() {
  write(kFirstPageHeader, {std::string_view(date_stamp_), page_number_});
}

// Incrementing first makes the header show the new page's number.
void Report::new_page() {
  ++page_number_;
  write(kPageHeader, {std::string_view(date_stamp_), page_number_});
}

void Report::new_page_then_empty_line() {
  ++page_number_;
  write(kPageHeaderThenEmpty, {std::string_view(date_stamp_), page_number_});
}

}  // namespace series
