/*
 * Tests the code page conversions: single accented characters in both pages, whole texts with
 * ASCII passed through unchanged, refusal of characters a page lacks and of malformed UTF-8, and
 * the Windows-1252 to UTF-8 round trip.
 */
#include "common/encoding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qc {
namespace {

// Each character is converted through both pages and must give exactly one byte.
TEST(Encoding, TheSystemsCharacters) {
  const struct {
    const char* utf8;
    unsigned char cp850;
    unsigned char cp1252;
  } cases[] = {
      {"é", 0x82, 0xE9}, {"è", 0x8A, 0xE8}, {"à", 0x85, 0xE0},
      {"î", 0x8C, 0xEE}, {"ô", 0x93, 0xF4}, {"ê", 0x88, 0xEA},
      {"ë", 0x89, 0xEB}, {"ç", 0x87, 0xE7}, {"ù", 0x97, 0xF9},
      {"û", 0x96, 0xFB}, {"â", 0x83, 0xE2}, {"ï", 0x8B, 0xEF},
      {"ü", 0x81, 0xFC}, {"É", 0x90, 0xC9}, {"È", 0xD4, 0xC8},
      {"À", 0xB7, 0xC0}, {"¦", 0xDD, 0xA6}, {"°", 0xF8, 0xB0},
      {"«", 0xAE, 0xAB}, {"»", 0xAF, 0xBB}, {"\xC2\xA0", 0xFF, 0xA0},
      {"ÿ", 0x98, 0xFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp850(c.utf8), std::string(1, static_cast<char>(c.cp850)))
        << c.utf8;
    EXPECT_EQ(cp1252(c.utf8), std::string(1, static_cast<char>(c.cp1252)))
        << c.utf8;
  }
}

TEST(Encoding, WholeTexts) {
  EXPECT_EQ(cp1252("Refusés.txt"), "Refus\xE9s.txt");
  // The literal is split after "\x82" because "\x82f" would be read as a single hexadecimal
  // escape.
  EXPECT_EQ(cp850("  Le matériel de référence est accepté !"),
            "  Le mat\x82riel de r\x82""f\x82rence est accept\x82 !");
  // ASCII, including tab and a control byte, passes through both pages unchanged.
  const std::string ascii = "(F8.4, 5X, A8, 5X, 2F8.4) \t~\x01";
  EXPECT_EQ(cp850(ascii), ascii);
  EXPECT_EQ(cp1252(ascii), ascii);
  EXPECT_EQ(cp850(""), "");
  EXPECT_EQ(cp1252("€ “x” – …"), "\x80 \x93x\x94 \x96 \x85");
}

TEST(Encoding, RefusesWhatTheCodePageLacksAndBrokenUtf8) {
  for (const char* text : {"€", "Ω", "“", "\xE2\x94\x80"}) {
    EXPECT_THROW(cp850(text), std::invalid_argument) << text;
  }
  // "\xC2\x81" is U+0081, a C1 control that Windows-1252 has no byte for.
  for (const char* text : {"Ω", "\xC2\x81", "\xE2\x94\x80", "😀"}) {
    EXPECT_THROW(cp1252(text), std::invalid_argument) << text;
  }
  // Each malformed sequence must be refused by both pages, since decoding fails before any page
  // mapping.
  for (const char* text : {
           "\xE9",              // Latin-1 byte, not UTF-8
           "a\x80",             // lone continuation byte
           "\xC3",              // cut short
           "\xE2\x82",          // cut short
           "\xC0\x80",          // overlong
           "\xE0\x80\xAF",      // overlong
           "\xED\xA0\x80",      // surrogate
           "\xF4\x90\x80\x80",  // beyond U+10FFFF
           "\xC3\x28",          // bad continuation
       }) {
    EXPECT_THROW(cp850(text), std::invalid_argument);
    EXPECT_THROW(cp1252(text), std::invalid_argument);
  }
}

TEST(Utf8FromCp1252, WindowTextsAreShownWithTheirAccents) {
  EXPECT_EQ(utf8_from_cp1252(cp1252("Contrôle de qualité inter-séries")),
            "Contrôle de qualité inter-séries");
  // 0x81 is undefined in Windows-1252 and comes out as U+FFFD, whose UTF-8 bytes are EF BF BD.
  EXPECT_EQ(utf8_from_cp1252("\x80\x81"), "€\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qc
