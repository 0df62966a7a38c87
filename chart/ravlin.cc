#include "chart/ravlin.h"

#include <string>
#include <vector>

#include "common/console.h"
#include "common/encoding.h"
#include "common/layout.h"
#include "common/lab_files.h"

namespace chart {
namespace {

// Ends the run when no window could be made: in a box where the window
// system can show one, else on the error stream.
[[noreturn]] void window_failed(qc::Runtime& runtime, Graphics& graphics) {
  static const std::string kText =
      qc::cp1252("Failed to create window - aborting.");
  if (graphics.has_display()) {
    graphics.message_box({kText}, BoxIcon::stop, qc::cp1252("Graphics Window"));
  } else {
    static const qc::Layout kLine{qc::cp1252("(A)")};
    runtime.write_fields(qc::kErrorUnit, kLine, {std::string_view(kText)});
  }
  runtime.abort_run(kWindowFailureStatus);
}

}  // namespace

MenuResource chart_menu() {
  return MenuResource{kChartMenuId,
                      qc::cp1252("    Pour terminer cliquer sur  :  [EXIT]"),
                      kExitCommand};
}

WindowStyle window_style() {
  WindowStyle style;
  style.flags = kShowMaximised;
  style.x = -1;
  style.y = -1;
  style.width = 0;
  style.height = 0;
  style.menu_id = kChartMenuId;
  const std::string blanks(24, ' ');
  style.title =
      blanks + qc::cp1252("Contrôle de qualité inter-séries") + blanks;
  return style;
}

ChartData read_chart_data(qc::Runtime& runtime) {
  ChartData data;  // every field 0

  // Only the first record counts. At its end or at a field that cannot be
  // read the run goes on: a field read before the failing one keeps its
  // new value, the others stay 0.
  qc::TargetFile(runtime).read_chart(data.cible, data.e);

  // The history, oldest first, up to the end of the file or the first
  // record that cannot be read, which does not count (nor does its target
  // replace the last one read in full).
  float last_record_target = 0.0f;
  data.history_count =
      qc::HistoryFile(runtime).read_chart(data.history, last_record_target);

  // Under a sliding target this chart takes the one stored with the newest
  // history record.
  if (qc::is_sliding_target(data.cible)) data.cible = last_record_target;

  data.y_min = single(wide(data.cible) - wide(5.0f) * wide(data.e));
  data.y_max = single(wide(data.cible) + wide(5.0f) * wide(data.e));
  return data;
}

void wait_for_exit(Graphics& graphics) {
  WindowMessage message;
  do {
    graphics.wmessage(message);
  } while (message.value1 != kExitCommand);
}

void run(qc::Runtime& runtime, Graphics& graphics) {
  // This program has no console: a fatal failure shows its lines in one
  // box, or on the error stream when no display can be opened at all.
  if (graphics.has_display()) {
    runtime.set_diagnostic_sink(
        [&graphics](const std::vector<std::string>& lines) {
          graphics.message_box(lines, BoxIcon::information, "ravlin");
        });
  }

  const ChartData data = read_chart_data(runtime);

  graphics.winitialise(" ");
  if (!graphics.windowopen(window_style())) window_failed(runtime, graphics);
  drawgraph(data, graphics);
  wait_for_exit(graphics);
}

}  // namespace chart
