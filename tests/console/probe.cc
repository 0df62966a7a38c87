// A program with one small dialogue per scenario (the first argument), built
// on the common runtime like the lab programs.
#include <string>

#include "common/layout.h"
#include "common/runtime.h"

namespace {

std::string scenario;

// A prompt, one value read free-form, the value shown, the end-of-run pause.
void dialogue(qc::Runtime& rt) {
  static const qc::Layout kShown("(' Read', F8.4)");
  double value = 0;
  rt.free_form_write(qc::kScreenUnit, "Value :");
  rt.free_form_read(qc::kKeyboardUnit, {&value});
  rt.write_fields(qc::kScreenUnit, kShown, {value});
  rt.end_of_run_pause();
}

// The run date and time on the screen.
void date(qc::Runtime& rt) {
  const qc::RunDateTime now = rt.run_date_time();
  rt.free_form_write(qc::kScreenUnit, now.date + " " + now.time);
}

// Rewrites "Cibles.txt" from its start with one record.
void rewrite(qc::Runtime& rt) {
  rt.open_file(10, "Cibles.txt");
  rt.free_form_write(10, "   0.80000   0.02000   20010303  ");
}

void run(qc::Runtime& rt) {
  if (scenario == "dialogue") dialogue(rt);
  if (scenario == "date") date(rt);
  if (scenario == "rewrite") rewrite(rt);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) scenario = argv[1];
  return qc::run_main(run);
}
