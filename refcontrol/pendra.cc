#include "refcontrol/pendra.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/console.h"
#include "common/encoding.h"
#include "common/free_form.h"
#include "common/lab_files.h"
#include "refcontrol/control_rules.h"

namespace refcontrol {
namespace {

constexpr std::array<std::string_view, 7> kChartLabels = {
    "   - 3 e  ", "   - 2 e  ", "   - 1 e  ", "   cible  ",
    "   + 1 e  ", "   + 2 e  ", "   + 3 e  "};

// The screen lines of one run, in the console's code page.
struct Screen {
  qc::Layout count{qc::cp850(
      "(6X, \"Nombre de valeurs de référence en mémoire : \", I3)")};
  qc::Layout labels{qc::cp850("(/, 3X, 3A10, 3X, A10, 3X, 3A10, /)")};
  qc::Layout limits{qc::cp850("(1X, 3F10.3, 3X, F10.3, 3X, 3F10.3, /, /)")};
  qc::Layout first_prompt{qc::cp850(
      "(/, 6X, \"Donnez, pour la série, la valeur du matériel de référence.\")")};
  qc::Layout second_prompt{qc::cp850(
      "(/, 6X, \"SVP, 3 chiffres après la virgule au moins                   ?  \")")};
  qc::Layout notice_1{qc::cp850("(6X, \"Aucun test n'est effectué car le nombre de\")")};
  qc::Layout notice_2{qc::cp850("(6X, \"valeurs en mémoire est inférieur à dix.\")")};
  qc::Layout accepted_rule{qc::cp850(
      "(6X, \" --------------------------------------------------------------------\")")};
  qc::Layout accepted{qc::cp850(
      "(6X, \"  Le matériel de référence est accepté, voir remarque ci-dessus !\")")};
  qc::Layout refused_rule{qc::cp850(
      "(6X, \" -------------------------------------------------------------------\")")};
  qc::Layout refused{qc::cp850(
      "(6X, \"  Le matériel de référence est refusé, voir remarque ci-dessus !\")")};
  // One line per outcome of the rules, in the order of Rule.
  std::array<qc::Layout, 7> rule_lines{
      qc::Layout{qc::cp850("(20X, \"La règle { 1 * < 2e } est respectée.\")")},
      qc::Layout{qc::cp850("(20X, \"La règle { 1 * > 3e } est violée.\")")},
      qc::Layout{qc::cp850("(20X, \"La règle { 2 * > 2e } est violée. \")")},
      qc::Layout{qc::cp850("(20X, \"La règle { diff > 4e } est violée.\")")},
      qc::Layout{qc::cp850("(20X, \"La règle { 4 * < ou > 1e } est violée.\")")},
      qc::Layout{qc::cp850("(20X, \"La règle { 10 * < ou > c } est violée.\")")},
      qc::Layout{qc::cp850("(20X, \"Les 4 règles complémentaires sont respectées.\")")}};
};

}  // namespace

void run(qc::Runtime& rt) {
  // The history is read, trimmed and filed by this run alone: another run
  // appending or trimming in between would lose records.
  rt.lock_folder();
  const Screen screen;
  const std::string run_date = rt.run_date_time().date;

  // A history whose reading stops short of its data ends the run: a result
  // filed behind an unreadable record or a 0x1A would never be read again.
  qc::HistoryFile history_file(rt);
  const std::vector<qc::HistoryRecord> history =
      history_file.read_records(qc::HistoryTolerance::refuse_hidden_records)
          .records;
  const auto history_count = static_cast<std::int32_t>(history.size());
  const bool rules_apply = history_count >= kRulesMinimumCount;
  rt.write_fields(qc::kScreenUnit, screen.count, {history_count});

  auto [cible, e] = qc::TargetFile(rt).read();

  // Once the rules apply, the mean of the history is the target filed with
  // the result under a sliding target: like a target of "Cibles.txt", it
  // must stand in the record as a number, or it is refused before anything
  // is trimmed or filed.
  if (qc::is_sliding_target(cible)) {
    cible = mean_target(history);
    if (rules_apply && !qc::fits_history_field(cible)) {
      history_file.fail_out_of_range(cible);
    }
  }

  if (history_count == qc::kHistoryCapacity) history_file.trim(history, run_date);
  const ControlLimits limits = control_limits(cible, e);

  rt.write_fields(qc::kScreenUnit, screen.labels,
                  {kChartLabels[0], kChartLabels[1], kChartLabels[2],
                   kChartLabels[3], kChartLabels[4], kChartLabels[5],
                   kChartLabels[6]});
  rt.write_fields(qc::kScreenUnit, screen.limits,
                  {limits[0], limits[1], limits[2], limits[3], limits[4],
                   limits[5], limits[6]});
  rt.write_fields(qc::kScreenUnit, screen.first_prompt);
  rt.write_fields(qc::kScreenUnit, screen.second_prompt);

  // The day's value must be typed: an answer that gives none (a lone slash
  // or comma) would file the 0 it starts from, and a decimal comma would
  // file the digits before it. Both are refused where they were typed.
  double day_value = 0.0;
  const qc::ReadResult typed = rt.free_form_read(
      qc::kKeyboardUnit, {&day_value},
      {.left_out = qc::LeftOutItems::refuse,
       .decimal_comma = qc::DecimalComma::refuse});
  if (!qc::fits_history_field(day_value)) {
    // Refused where it was typed, before anything is filed.
    rt.fail_out_of_range(qc::kKeyboardUnit,
                         qc::free_form_value_text(typed.record));
  }
  rt.free_form_write(qc::kScreenUnit);

  bool accepted = true;
  if (rules_apply) {
    const Judgement judgement = judge(cible, e, limits, day_value, history);
    rt.write_fields(qc::kScreenUnit,
                    screen.rule_lines[static_cast<std::size_t>(judgement.rule)]);
    accepted = judgement.accepted;
  } else {
    // Too few results to judge: the result is accepted as its own target.
    cible = day_value;
    rt.free_form_write(qc::kScreenUnit);
    rt.write_fields(qc::kScreenUnit, screen.notice_1);
    rt.write_fields(qc::kScreenUnit, screen.notice_2);
    rt.free_form_write(qc::kScreenUnit);
  }

  rt.free_form_write(qc::kScreenUnit);
  const qc::Layout& hyphens = accepted ? screen.accepted_rule : screen.refused_rule;
  rt.write_fields(qc::kScreenUnit, hyphens);
  rt.write_fields(qc::kScreenUnit, accepted ? screen.accepted : screen.refused);
  rt.write_fields(qc::kScreenUnit, hyphens);
  const qc::HistoryRecord record{day_value, run_date, cible, e};
  if (accepted) {
    history_file.append(record);
  } else {
    qc::RefusedFile(rt).append(record);
  }

  // The result is filed and on the disk: the folder is free for the next
  // run while this window waits for its operator, and nothing the pause
  // meets can undo the filing, so it ends the run normally.
  rt.unlock_folder();
  rt.end_of_run_pause(qc::Runtime::PauseFailure::ignored);
}

}  // namespace refcontrol
