#include "target/tulvet.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/encoding.h"
#include "common/free_form.h"
#include "common/layout.h"
#include "common/lab_files.h"
#include "common/runtime.h"
#include "target/recent_stats.h"

namespace target {
namespace {

using qc::kHistoryCapacity;

// The screens, line by line, as the operator reads them; "" is an empty line.
constexpr std::array<std::string_view, 23> kTargetMenu = {
    "",
    "      Voulez-vous Calculer la valeur-cible ?",
    "",
    "                        si oui répondez `c`. ",
    "",
    "",
    "                              OU",
    "",
    "",
    "      Voulez-vous Fixer, par convention, la valeur-cible ?",
    "",
    "                        si oui répondez `f`. ",
    "",
    "",
    "                              OU",
    "",
    "",
    "      Voulez-vous utiliser des valeurs-cible \"Glissantes\"",
    "      (moyenne des 10 dernières valeurs) ?",
    "",
    "                        si oui répondez `g`. ",
    "",
    "                                         Donnez votre réponse ici : ",
};

constexpr std::array<std::string_view, 14> kSdMenu = {
    "",
    "      Voulez-vous Calculer l'écart-type ?",
    "",
    "                        si oui répondez `c`. ",
    "",
    "",
    "                              OU",
    "",
    "",
    "      Voulez-vous Fixer l'écart, par convention ?",
    "",
    "                        si oui répondez `f`. ",
    "",
    "                                         Donnez votre réponse ici : ",
};

constexpr std::array<std::string_view, 1> kFixedTargetLines = {
    "      Valeur-cible du matériel de référence        : ",
};
constexpr std::array<std::string_view, 3> kFixedSdLines = {
    "      Ecart conventionnel du matériel de référence",
    "      En cas de doute une valeur de 0.02 (g/kg) ",
    "      est recommandée                             : ",
};
constexpr std::string_view kMeanCountQuestion =
    "            Combien, des plus récentes, voulez-vous utiliser";
constexpr std::string_view kMeanCountPrompt =
    "            pour calculer la valeur-cible : ";
constexpr std::string_view kSdCountQuestion =
    "            Combien des plus récentes voulez-vous utiliser";
constexpr std::string_view kSdCountPrompt =
    "            pour calculer l'écart-type : ";
// The notices name the fewest results in words.
static_assert(kMeanMinimumCount == 1 && kSdMinimumCount == 2);
constexpr std::array<std::string_view, 2> kMeanTooFewLines = {
    "            Aucune valeur en mémoire : la valeur-cible",
    "            ne peut pas être calculée.",
};
constexpr std::array<std::string_view, 2> kSdTooFewLines = {
    "            Moins de deux valeurs en mémoire : l'écart-type",
    "            ne peut pas être calculé.",
};

// The layouts of the run, parsed once at its start.
struct Layouts {
  qc::Layout screen_clear{"(25(/))"};
  qc::Layout menu_answer{"(A1)"};
  qc::Layout count_line{
      qc::cp850("(\"     Nombre de valeurs de contrôle en mémoire : \", I3)")};
  qc::Layout target_line{qc::cp850(
      "(\"      Valeur-cible du matériel de référence  :        \", F8.4)")};
  qc::Layout sd_line{qc::cp850(
      "(\"      Ecart-type du matériel de référence    :        \", F8.4)")};
};

struct History {
  qc::HistoryFile file;
  std::array<double, kHistoryCapacity> values{};
  std::int32_t count = 0;

  std::span<const double> read() const {
    return std::span<const double>(values).first(
        static_cast<std::size_t>(count));
  }
};

void say(qc::Runtime& rt, std::string_view text) {
  rt.free_form_write(qc::kScreenUnit, qc::cp850(text));
}

void say_lines(qc::Runtime& rt, std::span<const std::string_view> lines) {
  for (std::string_view line : lines) say(rt, line);
}

void empty_lines(qc::Runtime& rt, int count) {
  for (int i = 0; i < count; ++i) rt.free_form_write(qc::kScreenUnit);
}

void screen_clear(qc::Runtime& rt, const Layouts& layouts) {
  rt.write_fields(qc::kScreenUnit, layouts.screen_clear);
}

// A menu answer: column 1 of the typed line, a blank for an empty line.
char read_menu_answer(qc::Runtime& rt, const Layouts& layouts) {
  std::string answer(1, ' ');
  rt.read_fields(qc::kKeyboardUnit, layouts.menu_answer, {&answer});
  return answer[0];
}

// The prompts for one number refuse a decimal comma ("0,800"), which would
// otherwise give 0. Null answers keep their meaning here: a null target is
// the sliding marker, a null count keeps the count.
constexpr qc::FreeFormRules kOneNumber{.decimal_comma =
                                           qc::DecimalComma::refuse};

// A fixed value typed by the operator: one that "Cibles.txt" may not hold
// would leave a file its readers cannot use, so it is refused as out of
// range at the read, before anything is written.
void read_fixed_value(qc::Runtime& rt, qc::CiblesValue which, double& value) {
  const qc::ReadResult typed =
      rt.free_form_read(qc::kKeyboardUnit, {&value}, kOneNumber);
  if (qc::writable(which, value)) return;
  rt.fail_out_of_range(qc::kKeyboardUnit,
                       qc::free_form_value_text(typed.record));
}

// How one of the two values is set: fixed by the operator, or computed from
// the newest results of the history.
struct ValueDialogue {
  std::span<const std::string_view> fixed_lines;  // the last one prompts
  std::string_view count_question;
  std::string_view count_prompt;
  // Said instead of the question when the history holds too few results.
  std::span<const std::string_view> too_few_lines;
  std::int32_t minimum_count;
  qc::CiblesValue which;
  double (*compute)(std::span<const double>, std::int32_t);
};

constexpr ValueDialogue kTargetDialogue{
    kFixedTargetLines, kMeanCountQuestion, kMeanCountPrompt,
    kMeanTooFewLines,  kMeanMinimumCount,  qc::CiblesValue::target,
    recent_mean};
constexpr ValueDialogue kSdDialogue{
    kFixedSdLines,   kSdCountQuestion,   kSdCountPrompt, kSdTooFewLines,
    kSdMinimumCount, qc::CiblesValue::sd, recent_sd};

// Shows the number of results read and asks how many of the newest to use,
// asking again with the same prompt until the count lies between the
// dialogue's minimum and the number read. The target and the standard deviation share one
// count: an answer that gives no value (a lone slash or comma) keeps the
// count as it stood, which is then checked like a typed one. With fewer
// results than `minimum` no count can be valid: asking would trap the
// operator, so the run says why and ends as a history that ran out before
// the values the computation needs, "Cibles.txt" untouched.
void read_recent_count(qc::Runtime& rt, const Layouts& layouts,
                       const History& history, const ValueDialogue& dialogue,
                       std::int32_t& recent_count) {
  empty_lines(rt, 2);
  rt.write_fields(qc::kScreenUnit, layouts.count_line, {history.count});
  empty_lines(rt, 2);
  if (history.count < dialogue.minimum_count) {
    say_lines(rt, dialogue.too_few_lines);
    history.file.fail_too_short();
  }
  say(rt, dialogue.count_question);
  empty_lines(rt, 1);
  for (;;) {
    say(rt, dialogue.count_prompt);
    rt.free_form_read(qc::kKeyboardUnit, {&recent_count}, kOneNumber);
    if (recent_count >= dialogue.minimum_count &&
        recent_count <= history.count) {
      return;
    }
  }
}

// Sets `value` after the screen clear that follows a menu: "f" fixes it,
// any other answer computes it from the history read anew.
void set_value(qc::Runtime& rt, const Layouts& layouts, History& history,
               std::int32_t& recent_count, char choice,
               const ValueDialogue& dialogue, double& value) {
  if (choice == 'f') {
    empty_lines(rt, 2);
    say_lines(rt, dialogue.fixed_lines);
    read_fixed_value(rt, dialogue.which, value);
    empty_lines(rt, 2);
    return;
  }
  // Read anew from the start of "Ref_mat.txt" for each value.
  history.count = history.file.read_results(history.values);
  read_recent_count(rt, layouts, history, dialogue, recent_count);
  value = dialogue.compute(history.read(), recent_count);
  // Refused as a typed value would be: the history may hold a "nan" or
  // results too large for the record.
  if (!qc::writable(dialogue.which, value)) {
    history.file.fail_out_of_range(value);
  }
}

}  // namespace

void run(qc::Runtime& rt) {
  // The target must not change under a run of pendra, nor two targets be
  // set at once: the lab folder is this run's alone.
  rt.lock_folder();
  const Layouts layouts;
  const std::string date_text = rt.run_date_time().date + "  ";
  History history{qc::HistoryFile(rt)};
  history.file.open();
  std::int32_t recent_count = 0;
  double cible = qc::kSlidingMarker;
  double e = 0.0;

  say_lines(rt, kTargetMenu);
  const char target_choice = read_menu_answer(rt, layouts);
  // A sliding target asks nothing more: the marker stays.
  if (target_choice != 'g') {
    screen_clear(rt, layouts);
    set_value(rt, layouts, history, recent_count, target_choice, kTargetDialogue, cible);
  }

  screen_clear(rt, layouts);
  say_lines(rt, kSdMenu);
  const char sd_choice = read_menu_answer(rt, layouts);
  screen_clear(rt, layouts);
  set_value(rt, layouts, history, recent_count, sd_choice, kSdDialogue,
            e);
  // Read for the last time: closed before the target is written, so that
  // nothing after the writing can fail the run.
  history.file.close();

  screen_clear(rt, layouts);
  say(rt, "     Acceptez-vous les deux valeurs suivantes ?");
  empty_lines(rt, 2);
  rt.write_fields(qc::kScreenUnit, layouts.target_line, {cible});
  if (target_choice == 'g') {
    empty_lines(rt, 1);
    say(rt, "     La valeur de -1 indique que la cible est \"glissante\".");
    empty_lines(rt, 1);
  }
  rt.write_fields(qc::kScreenUnit, layouts.sd_line, {e});
  empty_lines(rt, 3);
  say(rt, "             SVP répondez `y`ou `n`, puis \"Enter\" ");
  empty_lines(rt, 1);

  std::string accept_answer(1, ' ');
  rt.free_form_read(qc::kKeyboardUnit, {&accept_answer});
  if (accept_answer == "y") {
    qc::TargetFile(rt).write(cible, e, date_text);
  }
}

}  // namespace target
