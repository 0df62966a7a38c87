#include "tests/faults/fault_lab.h"

#include <cstdio>
#include <filesystem>

#include "common/console.h"
#include "refcontrol/test_records.h"

namespace qc::faults {

std::string history(int count) {
  return refcontrol::test::history_of(refcontrol::test::numbered(count));
}

void history_lab(const test::TempLab& lab, int count) {
  lab.write(kRefMatFile, history(count));
  lab.write(kCiblesFile, kFixedTarget);
}

std::string small_series() {
  std::string text;
  for (int k = 0; k < 8; ++k) {
    char line[64];
    std::snprintf(line, sizeof line, "%.3f %.3f %.3f %.3f\r\n", 0.80 + k * 0.001,
                  0.79 + k * 0.002, 0.81 - k * 0.001, 0.80 + k * 0.003);
    text += line;
  }
  return text;
}

Files regular_files(const test::TempLab& lab) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(lab.path())) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    files[name] = lab.read(name);
  }
  return files;
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return lines;
}

test::ProcessOptions options_for(const test::TempLab& lab, std::string input,
                                 Clock clock) {
  test::ProcessOptions options;
  options.input = std::move(input);
  options.folder = lab.path();
  if (clock == Clock::fixed) options.faketime = test::kTestFaketime;
  return options;
}

InProcessRun run_in_process(void (*program)(Runtime&), const test::TempLab& lab,
                            std::string input, FileSystem& fs) {
  MemoryConsole console(std::move(input));
  Runtime runtime(console, test::fixed_clock(test::kTestReading), lab.path(),
                  fs);
  InProcessRun run;
  run.exit_status = run_program(runtime, program);
  run.err = console.error();
  return run;
}

testing::AssertionResult one_diagnostic(const std::string& err,
                                        const std::string& first_line) {
  const std::vector<std::string> lines = lines_of(err);
  int locations = 0;
  for (const std::string& line : lines) {
    if (line.starts_with(" Error occurs at or near line ")) ++locations;
  }
  if (!lines.empty() && lines.front() == first_line && locations == 1 &&
      lines.back().starts_with(" Error occurs at or near line ")) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "expected one diagnostic, \"" << first_line
         << "\"; the error stream was:\n"
         << err;
}

}  // namespace qc::faults
