#include "kern/vouwen.h"

#include <cstdint>

namespace tervalo {
namespace {

// Base letters of U+00C0 … U+017F (Latin-1 Supplement and Latin Extended-A),
// in lower case; "" for a character that is not a letter.
constexpr const char* LATIJN[] = {
    // U+00C0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    // U+00D0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss",
    // U+00E0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    // U+00F0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",
    // U+0100
    "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",
    // U+0110
    "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",
    // U+0120
    "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",
    // U+0130
    "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l",
    // U+0140
    "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",
    // U+0150
    "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",
    // U+0160
    "s", "s", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u",
    // U+0170
    "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",
};

// Decodes one UTF-8 character at s[i]; its length in n. Returns -1 for a byte
// that does not start a valid sequence (n = 1).
int32_t lees_teken(std::string_view s, size_t i, size_t& n) {
  const auto b = static_cast<unsigned char>(s[i]);
  n = 1;
  if (b < 0x80) return b;
  int lengte = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (lengte == 0 || i + lengte > s.size()) return -1;
  int32_t c = b & (0x7F >> lengte);
  for (int k = 1; k < lengte; ++k) {
    const auto v = static_cast<unsigned char>(s[i + k]);
    if ((v & 0xC0) != 0x80) return -1;
    c = (c << 6) | (v & 0x3F);
  }
  n = static_cast<size_t>(lengte);
  return c;
}

}  // namespace

std::string vouw(std::string_view tekst) {
  std::string uit;
  uit.reserve(tekst.size());
  bool spatie = false;  // a separator is pending
  auto voeg_toe = [&](std::string_view deel) {
    if (spatie && !uit.empty()) uit += ' ';
    spatie = false;
    uit += deel;
  };
  for (size_t i = 0; i < tekst.size();) {
    size_t n = 1;
    const int32_t c = lees_teken(tekst, i, n);
    const std::string_view ruw = tekst.substr(i, n);
    i += n;
    if (c < 0) {
      voeg_toe(ruw);
    } else if (c < 0x80) {
      const char a = static_cast<char>(c);
      if (a >= 'A' && a <= 'Z') {
        const char klein = static_cast<char>(a - 'A' + 'a');
        voeg_toe(std::string_view(&klein, 1));
      } else if ((a >= 'a' && a <= 'z') || (a >= '0' && a <= '9')) {
        voeg_toe(ruw);
      } else {
        spatie = true;
      }
    } else if (c >= 0x0300 && c <= 0x036F) {
      // combining mark: dropped
    } else if (c >= 0xC0 && c <= 0x17F) {
      const char* basis = LATIJN[c - 0xC0];
      if (*basis) voeg_toe(basis); else spatie = true;
    } else if (c < 0xC0 || (c >= 0x2000 && c <= 0x206F)) {
      spatie = true;  // Latin-1 punctuation and symbols, general punctuation (’ – …)
    } else {
      voeg_toe(ruw);
    }
  }
  return uit;
}

bool begint_woord(std::string_view tekst, std::string_view woord) {
  if (woord.empty()) return true;
  for (size_t p = tekst.find(woord); p != std::string_view::npos; p = tekst.find(woord, p + 1)) {
    if (p == 0 || tekst[p - 1] == ' ') return true;
  }
  return false;
}

}  // namespace tervalo
