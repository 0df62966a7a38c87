// Running morsk in-process on a temporary lab folder, and reading back the
// report it leaves there.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/lab_files.h"
#include "series/morsk.h"
#include "tests/support/diagnostics.h"
#include "tests/support/in_process.h"
#include "tests/support/lab.h"
#include "tests/support/text.h"

namespace series::test {

using qc::test::kPause;
using qc::test::kReportName;

struct MorskRun {
  int exit_status = -1;
  std::string screen;
  std::string error;
  bool report_exists = false;
  std::string report;  // its bytes
  std::string series;  // the series file after the run
};

// Runs morsk on `val_jour` as the content of the series file in a fresh lab
// folder, at 2001-03-03 14:05:09, with the console redirected.
inline MorskRun run_morsk(std::string_view val_jour) {
  qc::test::TempLab lab;
  lab.write(qc::kSeriesFile, val_jour);
  const qc::test::RunResult result = qc::test::run_in(lab, series::run);
  MorskRun run;
  run.exit_status = result.status;
  run.screen = result.screen;
  run.error = result.error;
  run.report_exists = lab.exists(kReportName);
  if (run.report_exists) run.report = lab.read(kReportName);
  run.series = lab.read(qc::kSeriesFile);
  return run;
}

// One line of the report: its text and whether a form feed opens it.
struct ReportLine {
  bool new_page = false;
  std::string text;
};

// The report's lines; every line must end with CR LF (a last one without
// it reads "<no CR LF at the end>").
inline std::vector<ReportLine> report_lines(std::string_view report) {
  std::vector<ReportLine> lines;
  for (std::string& text : qc::test::lines_of(report)) {
    const bool new_page = text.starts_with('\f');
    if (new_page) text.erase(0, 1);
    lines.push_back({new_page, std::move(text)});
  }
  if (!report.empty() && !report.ends_with("\r\n")) {
    lines.back() = {false, "<no CR LF at the end>"};
  }
  return lines;
}

// The report as pages of lines; a form feed opens every page after the
// first.
inline std::vector<std::vector<std::string>> report_pages(
    std::string_view report) {
  std::vector<std::vector<std::string>> pages(1);
  for (const ReportLine& line : report_lines(report)) {
    if (line.new_page) pages.emplace_back();
    pages.back().push_back(line.text);
  }
  return pages;
}

// Index of the first page holding a line that contains `text`, or -1.
inline int page_of(const std::vector<std::vector<std::string>>& pages,
                   std::string_view text) {
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const std::string& line : pages[p]) {
      if (line.find(text) != std::string::npos) return static_cast<int>(p);
    }
  }
  return -1;
}

// A retained sample near 1 g/kg whose values vary with `i`, and an excluded
// one (mean 0.05).
inline std::string retained_sample(int i) {
  const int a = i % 7, b = i % 5, c = i % 3;
  return "0." + std::to_string(900 + 10 * a) + " 0." +
         std::to_string(905 + 10 * a + b) + " 0." +
         std::to_string(898 + 10 * a + c) + " 0." +
         std::to_string(903 + 10 * a - b) + "\n";
}
inline std::string excluded_sample() { return "0.05 0.06 0.04 0.05\n"; }

// `retained` retained samples, each line in turn.
inline std::string retained_series(int retained) {
  std::string s;
  for (int i = 1; i <= retained; ++i) s += retained_sample(i);
  return s;
}

// Seven retained samples, four of them made relative to their mean, one
// flagged REF, and one excluded between them.
inline constexpr const char* kSmallSeries =
    "0.512 0.508 0.515 0.505\n"
    "1.234 1.241 1.229 1.238\n"
    "0.845 0.851 0.839 0.848\n"
    "2.105 2.098 2.121 2.087\n"
    "0.05 0.06 0.04 0.05\n"
    "1.502 1.497 1.611 1.489\n"
    "0.702 0.698 0.705 0.699\n"
    "1.811 1.805 1.822 1.799\n";

inline std::string testdata(const std::string& name) {
  std::ifstream in(std::string(QC_TESTDATA_DIR) + "/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The console after a complete run, code page 850, the screen redirected:
// the first empty line is a lone blank, every later line is opened by the
// line end of the one before it, the last one is closed at the end.
inline const std::string kClosingText =
    " \r\n\r\n\r\n"
    "\r\n        Un fichier QC_MMJJ_hhmmss.doc appara\x8Ct dans votre "
    "\"r\x82pertoire\"."
    "\r\n\r\n"
    "\r\n        Ouvrez le, sous MS-Word et, si n\x82" "cessaire, en texte "
    "MS-DOS,"
    "\r\n"
    "\r\n        ensuite utilisez globalement le format :"
    "\r\n\r\n"
    "\r\n                      Police : Courier New gras"
    "\r\n"
    "\r\n                      Police : taille 7 ."
    "\r\n\r\n\r\n\r\n"
    "\r\n";

}  // namespace series::test
