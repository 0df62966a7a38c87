// What the tests of pendra share: history lines written independently of
// the program's own field formatting, and in-process runs in a lab folder.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/records.h"
#include "common/runtime.h"
#include "tests/support/lab.h"

namespace refcontrol::test {

// One history line as the files hold it, CR LF included.
inline std::string ref_line(double result, std::string_view date,
                            double target, double sd) {
  char line[64];
  std::snprintf(line, sizeof line, "%8.4f     %.8s     %8.4f%8.4f\r\n", result,
                std::string(date).c_str(), target, sd);
  return line;
}

// A history of `results`, each filed on `date` against target 0.8, sd 0.02.
inline std::string history_of(const std::vector<double>& results,
                              std::string_view date = "20010101") {
  std::string text;
  for (double r : results) text += ref_line(r, date, 0.8, 0.02);
  return text;
}

// `count` records whose results tell their position: 0.5 + k / 1000.
inline std::vector<double> numbered(int count) {
  std::vector<double> results;
  for (int k = 1; k <= count; ++k) results.push_back(0.5 + k / 1000.0);
  return results;
}

struct RunResult {
  int status = -1;
  std::string screen;
  std::string error;
};

// Runs `body` in-process in `lab` on 2001-03-03, with `keyboard` as the
// redirected keyboard input and the screen and error stream redirected.
inline RunResult run_in(const qc::test::TempLab& lab,
                        const std::function<void(qc::Runtime&)>& body,
                        std::string keyboard = {}) {
  qc::MemoryConsole console(std::move(keyboard));
  qc::Runtime runtime(console, qc::test::fixed_clock(qc::test::kTestReading),
                      lab.path());
  RunResult result;
  result.status = qc::run_program(runtime, body);
  result.screen = console.screen();
  result.error = console.error();
  return result;
}

// The first line of a screen or error text, without its line end.
inline std::string first_line(const std::string& text) {
  return text.substr(0, text.find("\r\n"));
}

// The lab of the whole-run screen below: 12 results of 0.8, target 0.8 and
// sd 0.02; the operator types 0.812.
inline void prepare_whole_run(const qc::test::TempLab& lab) {
  lab.write(qc::kRefMatFile, history_of(std::vector<double>(12, 0.8)));
  lab.write(qc::kCiblesFile, "   0.80000   0.02000   20010101  \r\n");
}

// Everything one run writes to the screen, up to the last held-back line
// end, derived line by line from the screen layouts: column 1 of every
// record is dropped, and every held-back line end goes out in front of the
// next record. A record sent when no line end is pending starts with CR on
// a console and with nothing when the screen is redirected.
inline std::string whole_run_screen(bool console) {
  const std::string cr = console ? "\r" : "";
  return
      // count line, its line end held back
      cr + "     Nombre de valeurs de r\x82" "f\x82rence en m\x82moire :  12"
      // labels: the held-back end, an empty record, the labels, an empty one
      "\r\n"
      "\r\n" +
      cr + "     - 3 e     - 2 e     - 1 e        cible        + 1 e     + 2 e     + 3 e  \r\n"
      // limits: held-back end, the limits, two empty records (one held back)
      "\r\n"
      "     0.740     0.760     0.780        0.800        0.820     0.840     0.860\r\n"
      "\r\n"
      // first prompt: held-back end, an empty record, the text
      "\r\n"
      "\r\n" +
      cr + "     Donnez, pour la s\x82rie, la valeur du mat\x82riel de r\x82" "f\x82rence."
      // second prompt, 19 blanks before "?" and two after
      "\r\n"
      "\r\n" +
      cr + "     SVP, 3 chiffres apr\x8As la virgule au moins                   ?  "
      // free-form empty line after the answer
      "\r\n"
      // the rule line
      "\r\n"
      "                   La r\x8Agle { 1 * < 2e } est respect\x82" "e."
      // empty line, verdict between two lines of one blank and 68 hyphens
      "\r\n"
      "\r\n"
      "      --------------------------------------------------------------------\r\n"
      "       Le mat\x82riel de r\x82" "f\x82rence est accept\x82, voir remarque ci-dessus !\r\n"
      "      --------------------------------------------------------------------";
}

}  // namespace refcontrol::test
