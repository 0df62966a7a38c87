// What the tests of the lab's files and of the programs that keep them
// share: history lines written independently of the programs' own field
// formatting, and in-process runs in a lab folder.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/runtime.h"
#include "tests/support/lab.h"

namespace qc::test {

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
inline RunResult run_in(const TempLab& lab,
                        const std::function<void(Runtime&)>& body,
                        std::string keyboard = {}) {
  MemoryConsole console(std::move(keyboard));
  Runtime runtime(console, fixed_clock(kTestReading), lab.path());
  RunResult result;
  result.status = run_program(runtime, body);
  result.screen = console.screen();
  result.error = console.error();
  return result;
}

// The first line of a screen or error text, without its line end.
inline std::string first_line(const std::string& text) {
  return text.substr(0, text.find("\r\n"));
}

}  // namespace qc::test
