/*
 * Runs the chart program on the FLTK window, offering it the chart's one menu.
 */
#include "chart/fltk_graphics.h"
#include "chart/ravlin.h"
#include "common/runtime.h"

int main() {
  chart::FltkGraphics graphics({chart::chart_menu()});
  return qc::run_main(
      [&graphics](qc::Runtime& runtime) { chart::run(runtime, graphics); });
}
