// The screens of tulvet as redirected output receives them, written out by
// hand in code page 850, and the target file they start from, for the tests
// of the program and of its binary.
#pragma once

#include <string>
#include <string_view>

namespace target::test {

// A target file written by an earlier run.
inline constexpr std::string_view kOldCibles = "   0.80000   0.02000   19990101  \r\n";

// Code page 850: é 0x82, è 0x8A, ô 0x93. Every record after the first
// starts with the line end held back from the record before it; the very
// first record of the run, an empty line, is a lone blank.
inline const std::string kTargetMenu =
    " "
    "\r\n      Voulez-vous Calculer la valeur-cible ?"
    "\r\n"
    "\r\n                        si oui r\x82pondez `c`. "
    "\r\n\r\n"
    "\r\n                              OU"
    "\r\n\r\n"
    "\r\n      Voulez-vous Fixer, par convention, la valeur-cible ?"
    "\r\n"
    "\r\n                        si oui r\x82pondez `f`. "
    "\r\n\r\n"
    "\r\n                              OU"
    "\r\n\r\n"
    "\r\n      Voulez-vous utiliser des valeurs-cible \"Glissantes\""
    "\r\n      (moyenne des 10 derni\x8a" "res valeurs) ?"
    "\r\n"
    "\r\n                        si oui r\x82pondez `g`. "
    "\r\n"
    "\r\n                                         Donnez votre r\x82ponse ici : ";

// 26 empty lines: the held-back line end and 25 more.
inline const std::string kClear = [] {
  std::string s;
  for (int i = 0; i < 26; ++i) s += "\r\n";
  return s;
}();

inline const std::string kSdMenu =
    "\r\n"
    "\r\n      Voulez-vous Calculer l'\x82" "cart-type ?"
    "\r\n"
    "\r\n                        si oui r\x82pondez `c`. "
    "\r\n\r\n"
    "\r\n                              OU"
    "\r\n\r\n"
    "\r\n      Voulez-vous Fixer l'\x82" "cart, par convention ?"
    "\r\n"
    "\r\n                        si oui r\x82pondez `f`. "
    "\r\n"
    "\r\n                                         Donnez votre r\x82ponse ici : ";

inline const std::string kFixedTarget =
    "\r\n\r\n"
    "\r\n      Valeur-cible du mat\x82riel de r\x82" "f\x82rence        : "
    "\r\n\r\n";

inline const std::string kFixedSd =
    "\r\n\r\n"
    "\r\n      Ecart conventionnel du mat\x82riel de r\x82" "f\x82rence"
    "\r\n      En cas de doute une valeur de 0.02 (g/kg) "
    "\r\n      est recommand\x82" "e                             : "
    "\r\n\r\n";

// The count of values read (the count line shows its layout's text without
// column 1, then I3) and the question for the count to use.
inline std::string count_question(std::string_view count,
                                  std::string_view question) {
  return std::string("\r\n\r\n") +
         "\r\n    Nombre de valeurs de contr\x93le en m\x82moire : " +
         std::string(count) + "\r\n\r\n" + std::string(question);
}

inline const std::string kTargetCountPrompt =
    "\r\n            pour calculer la valeur-cible : ";
inline const std::string kSdCountPrompt =
    "\r\n            pour calculer l'\x82" "cart-type : ";

inline std::string computed_target(std::string_view count) {
  return count_question(count,
                        "\r\n            Combien, des plus r\x82"
                        "centes, voulez-vous utiliser"
                        "\r\n") +
         kTargetCountPrompt;
}

inline std::string computed_sd(std::string_view count) {
  return count_question(count,
                        "\r\n            Combien des plus r\x82"
                        "centes voulez-vous utiliser"
                        "\r\n") +
         kSdCountPrompt;
}

// The notice that takes the question's place when the history holds too few
// results; the run ends after it, its line end still held back.
inline std::string too_few_for_target(std::string_view count) {
  return count_question(count,
                        "\r\n            Aucune valeur en m\x82moire : "
                        "la valeur-cible"
                        "\r\n            ne peut pas \x88tre calcul\x82" "e.");
}

inline std::string too_few_for_sd(std::string_view count) {
  return count_question(count,
                        "\r\n            Moins de deux valeurs en m\x82moire : "
                        "l'\x82" "cart-type"
                        "\r\n            ne peut pas \x88tre calcul\x82" ".");
}

// `target` and `sd` are the F8.4 fields as they should stand.
inline std::string confirmation(std::string_view target, std::string_view sd,
                                bool sliding_note) {
  std::string s =
      "\r\n     Acceptez-vous les deux valeurs suivantes ?"
      "\r\n\r\n"
      "\r\n     Valeur-cible du mat\x82riel de r\x82" "f\x82rence  :        ";
  s += target;
  if (sliding_note) {
    s += "\r\n"
         "\r\n     La valeur de -1 indique que la cible est \"glissante\"."
         "\r\n";
  }
  s += "\r\n     Ecart-type du mat\x82riel de r\x82" "f\x82rence    :        ";
  s += sd;
  s += "\r\n\r\n\r\n"
       "\r\n             SVP r\x82pondez `y`ou `n`, puis \"Enter\" "
       "\r\n";
  return s;
}

// The held-back line end of the last record goes out when the run ends.
inline constexpr std::string_view kEnd = "\r\n";

}  // namespace target::test
