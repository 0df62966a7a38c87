/*
 * Converts text between UTF-8 and two single-byte code pages. `convert` decodes UTF-8 one code
 * point at a time, rejecting malformed sequences, and hands each code point to a page-specific
 * mapper that returns a byte or -1. Any failure throws `std::invalid_argument` whose message
 * quotes the whole input. `utf8_from_cp1252` goes the other way and needs at most three UTF-8
 * bytes per input byte.
 */
#include "common/encoding.h"

#include <cstdint>
#include <stdexcept>

namespace qc {
namespace {

// Code page 850 bytes of U+00A0 to U+00FF, in code point order.
constexpr unsigned char kCp850Latin1[96] = {
    0xFF, 0xAD, 0xBD, 0x9C, 0xCF, 0xBE, 0xDD, 0xF5,  // A0-A7
    0xF9, 0xB8, 0xA6, 0xAE, 0xAA, 0xF0, 0xA9, 0xEE,  // A8-AF
    0xF8, 0xF1, 0xFD, 0xFC, 0xEF, 0xE6, 0xF4, 0xFA,  // B0-B7
    0xF7, 0xFB, 0xA7, 0xAF, 0xAC, 0xAB, 0xF3, 0xA8,  // B8-BF
    0xB7, 0xB5, 0xB6, 0xC7, 0x8E, 0x8F, 0x92, 0x80,  // C0-C7
    0xD4, 0x90, 0xD2, 0xD3, 0xDE, 0xD6, 0xD7, 0xD8,  // C8-CF
    0xD1, 0xA5, 0xE3, 0xE0, 0xE2, 0xE5, 0x99, 0x9E,  // D0-D7
    0x9D, 0xEB, 0xE9, 0xEA, 0x9A, 0xED, 0xE8, 0xE1,  // D8-DF
    0x85, 0xA0, 0x83, 0xC6, 0x84, 0x86, 0x91, 0x87,  // E0-E7
    0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // E8-EF
    0xD0, 0xA4, 0x95, 0xA2, 0x93, 0xE4, 0x94, 0xF6,  // F0-F7
    0x9B, 0x97, 0xA3, 0x96, 0x81, 0xEC, 0xE7, 0x98,  // F8-FF
};

// Windows-1252 bytes 0x80 to 0x9F: the characters it puts where Latin-1
// has control codes (0 where the code page leaves the byte undefined).
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Quotes the whole input text in the message, so a refused string can be found in the source.
[[noreturn]] void refuse(std::string_view utf8, const char* what) {
  throw std::invalid_argument(std::string(what) + " in \"" +
                              std::string(utf8) + "\"");
}

// Decodes the UTF-8 text and hands each code point to `map`, which gives
// its byte or -1 when the code page lacks it.
template <typename Map>
std::string convert(std::string_view utf8, Map map, const char* page) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    std::size_t len;
    if (lead < 0x80) {
      cp = lead;
      len = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      cp = lead & 0x1Fu;
      len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      cp = lead & 0x0Fu;
      len = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      cp = lead & 0x07u;
      len = 4;
    } else {
      refuse(utf8, "malformed UTF-8");
    }
    // A sequence cut short by the end of the text is refused before any continuation byte is read.
    if (i + len > utf8.size()) refuse(utf8, "malformed UTF-8");
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char c = static_cast<unsigned char>(utf8[i + k]);
      // Each continuation byte must have the form 10xxxxxx; its low six bits are shifted into the
      // code point.
      if ((c & 0xC0u) != 0x80u) refuse(utf8, "malformed UTF-8");
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // Overlong forms, surrogates and code points beyond Unicode.
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      refuse(utf8, "malformed UTF-8");
    }
    // -1 from the mapper means the code page has no byte for this code point; the message then
    // names that page.
    const int byte = map(cp);
    if (byte < 0) refuse(utf8, page);
    out += static_cast<char>(byte);
    i += len;
  }
  return out;
}

int cp850_byte(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  // U+00A0 to U+00FF come from the table at index cp - 0xA0. U+0080 to U+009F and anything above
  // U+00FF have no byte.
  if (cp >= 0xA0 && cp <= 0xFF) return kCp850Latin1[cp - 0xA0];
  return -1;
}

int cp1252_byte(char32_t cp) {
  // Below U+0080 and from U+00A0 to U+00FF, the byte equals the code point. C1 controls such as
  // U+0081 are refused.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int k = 0; k < 32; ++k) {
    // A linear search of the 32 high entries. Zero entries mark undefined bytes and are skipped.
    if (kCp1252High[k] != 0 && kCp1252High[k] == cp) return 0x80 + k;
  }
  return -1;
}

}  // namespace

std::string cp850(std::string_view utf8) {
  return convert(utf8, cp850_byte, "character missing from code page 850");
}

std::string cp1252(std::string_view utf8) {
  return convert(utf8, cp1252_byte, "character missing from Windows-1252");
}

std::string utf8_from_cp1252(std::string_view bytes) {
  std::string out;
  // The reserve is only a size hint; a byte from the high table can take three UTF-8 bytes.
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    char32_t code = byte;
    if (byte >= 0x80 && byte < 0xA0) {
      code = kCp1252High[byte - 0x80];
      // An undefined byte becomes U+FFFD, so each input byte yields exactly one character.
      if (code == 0) code = 0xFFFD;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

}  // namespace qc
