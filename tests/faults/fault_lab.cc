#include "tests/faults/fault_lab.h"

#include "tests/support/in_process.h"

namespace qc::faults {

void history_lab(const test::TempLab& lab, int count) {
  lab.write(kRefMatFile, history(count));
  lab.write(kCiblesFile, kFixedTarget);
}

test::ProcessOptions options_for(const test::TempLab& lab, std::string input,
                                 Clock clock) {
  test::ProcessOptions options = test::at_test_time(lab.path(), std::move(input));
  if (clock == Clock::system) options.faketime.reset();
  return options;
}

InProcessRun run_in_process(void (*program)(Runtime&), const test::TempLab& lab,
                            std::string input, FileSystem& fs) {
  const test::RunResult run = test::run_in(lab, program, std::move(input), fs);
  return {run.status, run.error};
}

}  // namespace qc::faults
