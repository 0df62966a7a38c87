/*
 * Writes three fixed French messages to the console unit. Two are the notices for a series with
 * fewer than 6 or more than 300 samples, and the third is the closing text on how to open the
 * report. Each message is framed and spaced by empty lines. Every text line passes through
 * qc::cp850 before rt.free_form_write, and all three share kReportAppears.
 */
#include "series/notices.h"

#include <string_view>

#include "common/console.h"
#include "common/encoding.h"

namespace series {

namespace {

// Writes one empty line per free-form write with no items. A count of zero or less writes nothing.
void empty_lines(qc::Runtime& rt, int count) {
  for (int i = 0; i < count; ++i) rt.free_form_write(qc::kScreenUnit);
}

void line(qc::Runtime& rt, std::string_view text) {
  rt.free_form_write(qc::kScreenUnit, qc::cp850(text));
}

// The report's name is shown as its pattern: the operator looks for the
// newest of the dated files.
constexpr std::string_view kReportAppears =
    "        Un fichier QC_MMJJ_hhmmss.doc apparaît dans votre "
    "\"répertoire\".";

}  // namespace

// Tells the operator that the report file the run leaves behind means nothing and should be
// deleted.
void too_few_notice(qc::Runtime& rt) {
  empty_lines(rt, 4);
  line(rt, "        Vous avez moins de 6 échantillons dans votre série.");
  empty_lines(rt, 1);
  line(rt,
       "        Ceci est insuffisant pour effectuer les calculs statistiques.");
  empty_lines(rt, 1);
  line(rt, "        Référez vous aux instructions DETEC/OFROU à ce sujet.");
  empty_lines(rt, 2);
  line(rt, kReportAppears);
  empty_lines(rt, 1);
  line(rt, "        Supprimez-le, il n'a pas de signification.");
  empty_lines(rt, 3);
}

void too_many_notice(qc::Runtime& rt) {
  empty_lines(rt, 4);
  line(rt, "        Vous avez plus de 300 échantillons dans votre série.");
  empty_lines(rt, 1);
  line(rt, "        Partagez la en séries plus petites à calculer séparément.");
  empty_lines(rt, 3);
  line(rt, kReportAppears);
  empty_lines(rt, 1);
  line(rt, "        Détruisez le, il n'a pas de signification.");
  empty_lines(rt, 4);
}

// Gives the font and size the report needs once it is opened in MS-Word.
void closing_text(qc::Runtime& rt) {
  empty_lines(rt, 4);
  line(rt, kReportAppears);
  empty_lines(rt, 2);
  line(rt, "        Ouvrez le, sous MS-Word et, si nécessaire, en texte MS-DOS,");
  empty_lines(rt, 1);
  line(rt, "        ensuite utilisez globalement le format :");
  empty_lines(rt, 2);
  line(rt, "                      Police : Courier New gras");
  empty_lines(rt, 1);
  line(rt, "                      Police : taille 7 .");
  empty_lines(rt, 4);
}

}  // namespace series
