// The lab and the screen of one whole run of pendra, for the tests of the
// program and of its binary.
#pragma once

#include <string>
#include <vector>

#include "common/lab_files.h"
#include "tests/support/lab.h"
#include "tests/support/lab_records.h"

namespace refcontrol::test {

// The lab of the whole-run screen below: 12 results of 0.8, target 0.8 and
// sd 0.02; the operator types 0.812.
inline void prepare_whole_run(const qc::test::TempLab& lab) {
  lab.write(qc::kRefMatFile, qc::test::history_of(std::vector<double>(12, 0.8)));
  lab.write(qc::kCiblesFile, qc::test::kFixedTarget);
}

// Everything one run writes to the screen, up to the last held-back line
// end, derived line by line from the screen layouts: column 1 of every
// record is dropped, and every held-back line end goes out in front of the
// next record. A record sent when no line end is pending starts with CR on
// a console and with nothing when the screen is redirected.
inline std::string whole_run_screen(bool console) {
  const std::string cr = console ? "\r" : "";
  return
      // count line, its line end held back
      cr + "     Nombre de valeurs de r\x82" "f\x82rence en m\x82moire :  12"
      // labels: the held-back end, an empty record, the labels, an empty one
      "\r\n"
      "\r\n" +
      cr + "     - 3 e     - 2 e     - 1 e        cible        + 1 e     + 2 e     + 3 e  \r\n"
      // limits: held-back end, the limits, two empty records (one held back)
      "\r\n"
      "     0.740     0.760     0.780        0.800        0.820     0.840     0.860\r\n"
      "\r\n"
      // first prompt: held-back end, an empty record, the text
      "\r\n"
      "\r\n" +
      cr + "     Donnez, pour la s\x82rie, la valeur du mat\x82riel de r\x82" "f\x82rence."
      // second prompt, 19 blanks before "?" and two after
      "\r\n"
      "\r\n" +
      cr + "     SVP, 3 chiffres apr\x8As la virgule au moins                   ?  "
      // free-form empty line after the answer
      "\r\n"
      // the rule line
      "\r\n"
      "                   La r\x8Agle { 1 * < 2e } est respect\x82" "e."
      // empty line, verdict between two lines of one blank and 68 hyphens
      "\r\n"
      "\r\n"
      "      --------------------------------------------------------------------\r\n"
      "       Le mat\x82riel de r\x82" "f\x82rence est accept\x82, voir remarque ci-dessus !\r\n"
      "      --------------------------------------------------------------------";
}

}  // namespace refcontrol::test
