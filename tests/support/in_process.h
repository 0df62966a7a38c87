// A program run in-process in a lab folder at the tests' fixed time, its
// keyboard, screen and error stream redirected to memory.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "common/console.h"
#include "common/file_system.h"
#include "common/runtime.h"
#include "tests/support/lab.h"

namespace qc::test {

struct RunResult {
  int status = -1;
  std::string screen;
  std::string error;
};

// Runs `body` in-process in `lab` on 2001-03-03, with `keyboard` as the
// redirected keyboard input and the screen and error stream redirected; the
// files are reached through `fs`.
inline RunResult run_in(const TempLab& lab,
                        const std::function<void(Runtime&)>& body,
                        std::string keyboard = {},
                        FileSystem& fs = real_file_system()) {
  MemoryConsole console(std::move(keyboard));
  Runtime runtime(console, fixed_clock(kTestReading), lab.path(), fs);
  RunResult result;
  result.status = run_program(runtime, body);
  result.screen = console.screen();
  result.error = console.error();
  return result;
}

}  // namespace qc::test
